#include "run/report.h"

#include "run/report_summary.h"
#include "text/text.h"

#include <charconv>
#include <cstring>
#include <utility>

namespace pelmira::run {

const std::vector<ReportKind>& reportKinds() {
    static const std::vector<ReportKind> kinds{
        // Export run.
        {"seccion_insuficiente", "Secciones con menos de dos elementos, que no se leen"},
        {"codigo_repetido", "Contenidos con un código ya usado, que no se escriben"},
        {"codigo_abreviado_repetido",
         "Contenidos cuyo código abreviado ya se usó, que no se escriben"},
        {"nombre_repetido", "Ocupaciones con un nombre ya usado, que no se escriben"},
        {"recorte", "Textos recortados al ancho de su campo"},
        {"clave_repetida", "Claves repetidas: las búsquedas encuentran siempre la primera"},
        {"curso_sin_padre", "Cursos sin padre cuya abreviatura no empieza por una cifra"},
        {"nivel_no_encontrado", "Enseñanzas que no están en ensenanzas: NIVEL queda vacío"},
        {"curso_grupo_no_encontrado",
         "Grupos que no están en cursos_grupo: CLAVECURSO queda vacío"},
        {"tutor_no_encontrado", "Tutores que no están en PROFT: TUTOR queda vacío"},
        {"contenido_sin_asignomt", "Contenidos que no están en ASIGNOMT: no dan filas en ASIGT"},
        {"contenido_sin_grupos", "Contenidos de un curso sin grupos: no dan filas en ASIGT"},
        {"otra_plantilla", "Líneas de otra plantilla, que no se cuentan"},
        {"sin_fila_base", "Líneas sin fila en ASIGT, que se descartan"},
        {"docente_no_encontrado", "Docentes que no están en PROFT"},
        {"aula_no_encontrada", "Aulas que no están en AULAT"},
        {"grupo_no_encontrado", "Grupos que no están en GRUPOST"},
        {"ocupacion_no_encontrada", "Ocupaciones que no están en ASIGNOMT"},
        {"fila_borrada", "Filas de ASIGT que no usa ninguna línea de la plantilla, borradas"},
        {"grupo_quitado", "Grupos sin clases, quitados de GRUPOST"},
        {"docente_quitado", "Profesores sin clases, quitados de PROFT"},
        {"tutor_quitado", "Tutores quitados de PROFT que siguen en GRUPOST"},
        {"duracion_negativa", "Sesiones que acaban antes de empezar"},
        // Import run.
        {"plantilla_sin_sesiones", "Plantillas sin sesiones"},
        {"no_colocado", "Registros no colocados (DIA u HORA 0), que se descartan"},
        {"dia_fuera", "Registros con un día fuera de 1 a 7: dia_semana queda vacío"},
        {"contenido_no_encontrado", "Contenidos que no están en ASIGNOMT"},
        {"sesion_no_encontrada", "Sesiones que no están en la plantilla"},
    };
    return kinds;
}

std::string_view kindHeading(std::string_view code) {
    for (const auto& k : reportKinds())
        if (k.code == code)
            return k.heading;
    return code;
}

void RunFacts::begin(std::string_view step) {
    end();
    stepRunning = step;
}

void RunFacts::end() {
    if (!stepRunning.empty())
        stepsDone.push_back(std::move(stepRunning));
    stepRunning.clear();
}

std::string ReportEvent::line() const {
    std::string s;
    s.reserve(location.size() + 2 + message.size());
    s.append(location).append(": ").append(message);
    return s;
}

namespace {
constexpr std::size_t kBlockSize = 256 * 1024;
constexpr std::size_t kFirstEvents = 64 * 1024;
} // namespace

RunReport::RunReport(RunReport&& other) noexcept
    : events_(std::move(other.events_)), facts_(std::move(other.facts_)),
      blocks_(std::move(other.blocks_)), free_(std::exchange(other.free_, nullptr)),
      left_(std::exchange(other.left_, 0)) {
    other.events_.clear();
    other.blocks_.clear();
}

RunReport& RunReport::operator=(RunReport&& other) noexcept {
    if (this != &other) {
        for (char* block : blocks_)
            delete[] block;
        events_ = std::move(other.events_);
        facts_ = std::move(other.facts_);
        blocks_ = std::move(other.blocks_);
        free_ = std::exchange(other.free_, nullptr);
        left_ = std::exchange(other.left_, 0);
        other.events_.clear();
        other.blocks_.clear();
    }
    return *this;
}

RunReport::~RunReport() {
    for (char* block : blocks_)
        delete[] block;
}

std::string_view RunReport::keep(std::string_view text) {
    if (text.empty())
        return {};
    if (text.size() > left_) {
        blocks_.reserve(blocks_.size() + 1);
        // A long text gets a block of its own; the current block stays the one to fill.
        if (text.size() > kBlockSize / 4) {
            char* own = new char[text.size()];
            blocks_.push_back(own);
            std::memcpy(own, text.data(), text.size());
            return {own, text.size()};
        }
        free_ = new char[kBlockSize];
        blocks_.push_back(free_);
        left_ = kBlockSize;
    }
    char* at = free_;
    std::memcpy(at, text.data(), text.size());
    free_ += text.size();
    left_ -= text.size();
    return {at, text.size()};
}

void RunReport::event(const ReportEvent& e) {
    // Room for the events of a large school from the first one on: growing by doubling would
    // copy them again and again into fresh memory. Memory reserved and not yet written costs
    // nothing but address space.
    if (events_.capacity() == 0)
        events_.reserve(kFirstEvents);
    // Events come in runs that repeat the texts of the one before (the same message, value and
    // template for thousands of lines of another template): a text equal to the one the last
    // event keeps is kept once, for both.
    const ReportEvent last = events_.empty() ? ReportEvent{} : events_.back();
    const auto kept = [this](std::string_view text, std::string_view before) {
        return text == before ? before : keep(text);
    };
    events_.push_back(ReportEvent{e.step, e.kind, kept(e.location, last.location),
                                  kept(e.message, last.message), e.cause, kept(e.value, last.value),
                                  kept(e.subject, last.subject)});
}

std::size_t RunReport::count(std::string_view kind) const {
    std::size_t n = 0;
    for (const auto& e : events_)
        n += e.kind == kind;
    return n;
}

std::string noticeCount(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " aviso" : " avisos");
}

std::size_t ReportStepBlock::count() const {
    std::size_t total = 0;
    for (const auto& k : kinds)
        total += k.events.size();
    return total;
}

std::vector<ReportStepBlock> reportDetails(const std::vector<ReportEvent>& events) {
    std::vector<ReportStepBlock> steps;
    // The block of the last event: events come in runs of one step and kind.
    ReportStepBlock* step = nullptr;
    ReportKindBlock* kind = nullptr;
    for (const auto& e : events) {
        if (!step || step->step != e.step) {
            step = nullptr;
            for (auto& s : steps)
                if (s.step == e.step)
                    step = &s;
            if (!step)
                step = &steps.emplace_back(ReportStepBlock{std::string(e.step), {}});
            kind = nullptr;
        }
        if (!kind || kind->kind != e.kind) {
            kind = nullptr;
            for (auto& k : step->kinds)
                if (k.kind == e.kind)
                    kind = &k;
            if (!kind)
                kind = &step->kinds.emplace_back(ReportKindBlock{std::string(e.kind), {}});
        }
        kind->events.push_back(&e);
    }
    return steps;
}

void KeyOwners::add(const StepReport& report, std::string_view key, const char* elementName,
                    std::size_t position, std::string_view shownKey, const char* keyName,
                    const ReportCause& cause) {
    if (!report.on() || key.empty())
        return;
    const auto [it, added] = owners_.try_emplace(std::string(key), position);
    if (added)
        return;
    const std::string owner =
        std::string(elementName) + " de la posición " + std::to_string(it->second);
    report.emit("clave_repetida", [&] {
        return EventText{elementAt(elementName, position, shownKey),
                         std::string(keyName) + " " + text::toUtf8(key) + " ya es del " + owner +
                             "; las búsquedas por " + keyName + " solo encuentran el " + owner,
                         &cause, text::toUtf8(shownKey.empty() ? key : shownKey)};
    });
}

TextBuffer& TextBuffer::number(std::size_t n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    text_.append(digits, std::size_t(end - digits));
    return *this;
}

TextBuffer& TextBuffer::utf8(std::string_view cp1252) {
    text::appendToUtf8(text_, cp1252);
    return *this;
}

TextBuffer& TextBuffer::shown(std::string_view cp1252) {
    if (cp1252.empty())
        text_.append("(vacío)");
    else
        text::appendToUtf8(text_, cp1252);
    return *this;
}

std::string joined(std::initializer_list<std::string_view> pieces) {
    std::size_t size = 0;
    for (const auto piece : pieces)
        size += piece.size();
    std::string s;
    s.reserve(size);
    for (const auto piece : pieces)
        s.append(piece);
    return s;
}

std::string elementAt(std::string_view name, std::size_t position, std::string_view key) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, position).ptr;
    const std::string_view number(digits, std::size_t(end - digits));
    if (key.empty())
        return joined({name, " en la posición ", number});
    return joined({name, " ", text::toUtf8(key), " (posición ", number, ")"});
}

std::string shown(std::string_view cp1252) {
    return cp1252.empty() ? std::string("(vacío)") : text::toUtf8(cp1252);
}

} // namespace pelmira::run
