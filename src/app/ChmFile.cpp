// The compiled HTML help reader: objects, contents and context map of a .chm file read through
// chmlib, and the decoding of its pages and links.

#include "app/ChmFile.h"

#include "platform/path_text.h"
#include "text/error.h"
#include "text/text.h"

#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QUrl>
#include <algorithm>
#include <chm_lib.h>
#include <cstring>
#include <filesystem>
#include <functional>

namespace pelmira::app {

namespace {

// Compares bytes exactly, so callers lower-case both sides first when case must not count; an
// empty tail always matches.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Builds the word least significant byte first: bytes 01 02 00 00 give 0x0201, 513. Nothing here
// checks bounds, so the caller must keep at + 4 within the array.
std::uint32_t readLe32(const QByteArray& bytes, qsizetype at) {
    auto b = [&](qsizetype i) { return std::uint32_t(static_cast<unsigned char>(bytes[at + i])); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

// Takes the first `name=` in the tag's attribute text, whether its value is double-quoted,
// single-quoted or bare up to a space or '>'. Returns an empty string when the attribute is
// absent. `name` goes into the pattern as it is, so callers pass plain words.
QString htmlAttribute(const QString& attributes, const QString& name) {
    const QRegularExpression re(
        QStringLiteral("\\b%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))").arg(name),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(attributes);
    if (!m.hasMatch())
        return {};
    QString value = m.captured(1);
    if (value.isEmpty())
        value = m.captured(2);
    if (value.isEmpty())
        value = m.captured(3);
    // Character references are decoded only when the value holds an '&': `a&amp;b` becomes `a&b`.
    if (value.contains(QLatin1Char('&')))
        value = QTextDocumentFragment::fromHtml(value).toPlainText();
    return value;
}

} // namespace

// Always throws; the constructor uses it for each way the file can prove unusable.
void throwDamagedHelpFile(const std::string& path) {
    throw Error("El archivo de ayuda " + path +
                " está dañado o no es un archivo de ayuda HTML compilado (.chm)");
}

// Checks the extension without regard to case, so "/Intro.HTM" counts as a page.
bool isPagePath(const std::string& objectPath) {
    const std::string l = text::lowerAscii(objectPath);
    return endsWith(l, ".htm") || endsWith(l, ".html");
}

// Links and pages

QString decodePage(const QByteArray& bytes) {
    // Only the first 2048 bytes are looked at for a byte order mark or a charset declaration. They
    // are lower-cased so that "UTF-8" and "utf8" both match.
    const QByteArray head = bytes.left(2048).toLower();
    if (head.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    static const QRegularExpression utf8(QStringLiteral("charset\\s*=\\s*[\"']?utf-?8"));
    if (utf8.match(QString::fromLatin1(head)).hasMatch())
        return QString::fromUtf8(bytes);
    // With no mark and no UTF-8 declaration, the bytes go through text::toUtf8.
    return QString::fromStdString(text::toUtf8(std::string_view(bytes.constData(), bytes.size())));
}

// Resolves a link against the object path of the page it appears on. Example: link "../img/a.gif"
// on base "/doc/sub/page.htm" becomes "/doc/sub/../img/a.gif", then "/doc/img/a.gif". A link like
// "x.chm::/Sub\P.htm#top" loses its file prefix and fragment and becomes "/Sub/P.htm". An empty
// link or a bare "#frag" returns the base unchanged.
std::string objectPathForLink(const QString& link, const std::string& base) {
    QString l = link.trimmed();
    const qsizetype sep = l.indexOf(QStringLiteral("::"));
    if (sep >= 0)
        l = l.mid(sep + 2);
    l.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype hash = l.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        l.truncate(hash);
    std::string path = QUrl::fromPercentEncoding(l.toUtf8()).toStdString();
    if (path.empty())
        return base;
    // A relative path takes the base's folder; a base with no '/' puts it at the root.
    if (path.front() != '/') {
        const std::size_t slash = base.rfind('/');
        path = (slash == std::string::npos ? std::string("/") : base.substr(0, slash + 1)) + path;
    }
    // Resolve "." and ".." segments.
    std::vector<std::string> parts;
    // Starts past the leading '/'. Going up to and including path.size() still reads the last
    // segment after the final slash.
    std::size_t pos = 1;
    while (pos <= path.size()) {
        std::size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        const std::string part = path.substr(pos, next - pos);
        // A ".." at the root is dropped, so the result never climbs above "/".
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = next + 1;
    }
    std::string out;
    for (const std::string& p : parts)
        out += "/" + p;
    // When every segment cancels out, as with "/a/..", the result is the root.
    return out.empty() ? "/" : out;
}

// The file

namespace {

// A chmlib enumeration callback: it records each object's stored path and asks for the next one.
int collectObject(chmFile*, chmUnitInfo* ui, void* context) {
    auto* objects = static_cast<std::vector<std::string>*>(context);
    objects->emplace_back(ui->path);
    return CHM_ENUMERATOR_CONTINUE;
}

} // namespace

// Order matters. readContextMap, readContents and firstTopic all look objects up through find(),
// which needs objects_ filled by the enumeration first. A file with no reachable topic is rejected
// as damaged.
ChmFile::ChmFile(const std::string& path) : path_(path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(platform::pathFromText(path), ec))
        throw Error("No se encuentra el archivo de ayuda " + path);
    file_ = chm_open(path.c_str());
    if (!file_)
        throwDamagedHelpFile(path);
    // A constructor that throws gets no destructor call, so this block closes the chmlib handle
    // itself before passing the error on.
    try {
        if (!chm_enumerate(file_, CHM_ENUMERATE_ALL, collectObject, &objects_) || objects_.empty())
            throwDamagedHelpFile(path);
        readContextMap();
        readContents();
        if (firstTopic().empty())
            throwDamagedHelpFile(path);
    } catch (...) {
        close();
        throw;
    }
}

ChmFile::~ChmFile() {
    close();
}

// Can be called repeatedly. Once the handle is null, read() returns nothing.
void ChmFile::close() {
    if (file_)
        chm_close(file_);
    file_ = nullptr;
}

// A linear search ignoring ASCII case. It returns the path as the file stores it, because
// chm_resolve_object in read() is given that spelling. Returns empty when nothing matches.
std::string ChmFile::find(const std::string& objectPath) const {
    const std::string wanted = text::lowerAscii(objectPath);
    for (const std::string& o : objects_)
        if (text::lowerAscii(o) == wanted)
            return o;
    return {};
}

std::optional<QByteArray> ChmFile::read(const std::string& objectPath) const {
    const std::string stored = find(objectPath);
    if (stored.empty() || !file_)
        return std::nullopt;
    chmUnitInfo ui;
    if (chm_resolve_object(file_, stored.c_str(), &ui) != CHM_RESOLVE_SUCCESS)
        return std::nullopt;
    // A help file is small; a length beyond reason means a damaged directory.
    if (ui.length > 64ull * 1024 * 1024)
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(ui.length), Qt::Uninitialized);
    // A present but empty object gives an empty array, which is not the same as nullopt.
    if (ui.length == 0)
        return bytes;
    const LONGINT64 got = chm_retrieve_object(
        file_, &ui, reinterpret_cast<unsigned char*>(bytes.data()), 0, LONGINT64(ui.length));
    if (got <= 0)
        return std::nullopt;
    // A short retrieval keeps only the bytes actually read.
    bytes.truncate(static_cast<qsizetype>(got));
    return bytes;
}

// Without both #IVB and #STRINGS the map stays empty and topicFor() finds nothing.
void ChmFile::readContextMap() {
    const std::optional<QByteArray> ivb = read("/#IVB");
    const std::optional<QByteArray> strings = read("/#STRINGS");
    if (!ivb || !strings || ivb->size() < 4)
        return;
    // A length word, then pairs of context number and offset into #STRINGS.
    const qsizetype length = std::min<qsizetype>(readLe32(*ivb, 0), ivb->size() - 4);
    // The length word is clamped to the bytes present, and only whole 8-byte pairs are read. For
    // example, a length of 100 in a 20-byte #IVB reads the pairs at 4 and 12.
    for (qsizetype at = 4; at + 8 <= 4 + length; at += 8) {
        const int context = static_cast<int>(readLe32(*ivb, at));
        const std::uint32_t offset = readLe32(*ivb, at + 4);
        if (offset >= std::uint32_t(strings->size()))
            continue;
        const char* s = strings->constData() + offset;
        // strnlen stops at the end of #STRINGS when a name there has no terminating zero.
        const std::size_t n = strnlen(s, std::size_t(strings->size()) - offset);
        std::string name = text::lowerAscii(std::string(s, n));
        std::replace(name.begin(), name.end(), '\\', '/');
        // The compiler may record the topic with the path of the folder it was built in:
        // the topic is the object whose path the recorded name ends with.
        std::string best;
        // The longest match wins. For the name "c:/build/sub/intro.htm", "/sub/intro.htm" is
        // preferred over "/intro.htm". lo.size() > 1 keeps the root "/" from matching every name.
        for (const std::string& o : objects_) {
            const std::string lo = text::lowerAscii(o);
            if (lo.size() > 1 && (endsWith(name, lo) || "/" + name == lo) &&
                lo.size() > best.size())
                best = o;
        }
        // emplace keeps the first topic found for a repeated context number.
        if (!best.empty())
            contextMap_.emplace(context, best);
    }
}

void ChmFile::readContents() {
    std::string hhc;
    for (const std::string& o : objects_) {
        // Only a .hhc at the top level counts: stored paths begin with '/', so no further '/'
        // after position 0. The first one in enumeration order is taken.
        if (endsWith(text::lowerAscii(o), ".hhc") && o.find('/', 1) == std::string::npos) {
            hhc = o;
            break;
        }
    }
    if (hhc.empty())
        return;
    const std::optional<QByteArray> bytes = read(hhc);
    if (!bytes)
        return;
    const QString html = decodePage(*bytes);

    static const QRegularExpression tag(QStringLiteral("<\\s*(/?)\\s*(ul|object|param)\\b([^>]*)>"),
                                        QRegularExpression::CaseInsensitiveOption);
    // A stack of the lists that new entries go into; contents_ stays at the bottom throughout.
    std::vector<std::vector<ContentsEntry>*> levels{&contents_};
    std::optional<ContentsEntry> open;
    int ulDepth = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        const QString attributes = m.captured(3);
        if (name == QLatin1String("ul")) {
            if (!closing) {
                // The outermost list is the contents; a list inside it holds the children of
                // the entry before it.
                if (ulDepth > 0) {
                    std::vector<ContentsEntry>* current = levels.back();
                    // A nested list with no entry before it reuses the current level, so its
                    // entries are not lost.
                    levels.push_back(current->empty() ? current : &current->back().children);
                }
                ++ulDepth;
            } else if (ulDepth > 0) {
                --ulDepth;
                // Never pops contents_, so stray closing tags cannot empty the stack.
                if (levels.size() > 1)
                    levels.pop_back();
            }
        } else if (name == QLatin1String("object")) {
            if (!closing) {
                // Only objects of type text/sitemap open an entry. Params inside other objects are
                // skipped because no entry is open.
                if (htmlAttribute(attributes, QStringLiteral("type"))
                        .compare(QLatin1String("text/sitemap"), Qt::CaseInsensitive) == 0)
                    open = ContentsEntry{};
            } else if (open) {
                // The entry is filed at its level when its object closes, after all its params are
                // seen.
                levels.back()->push_back(std::move(*open));
                open.reset();
            }
        } else if (name == QLatin1String("param") && open) {
            const QString key = htmlAttribute(attributes, QStringLiteral("name"));
            const QString value = htmlAttribute(attributes, QStringLiteral("value"));
            // The first Name wins; later Name params leave it alone.
            if (key.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0 &&
                open->name.isEmpty())
                open->name = value;
            else if (key.compare(QLatin1String("Local"), Qt::CaseInsensitive) == 0) {
                const std::string object = find(objectPathForLink(value, "/"));
                // The path is resolved from the root and takes the file's own spelling when the
                // object exists. Otherwise it keeps the normalized link: "Sub\Intro.htm#a" becomes
                // "/Sub/Intro.htm".
                open->local = object.empty() ? objectPathForLink(value, "/") : object;
            }
        }
    }
}

std::string ChmFile::firstTopic() const {
    // Depth first, in the order of the contents.
    std::function<std::string(const std::vector<ContentsEntry>&)> first =
        [&](const std::vector<ContentsEntry>& entries) -> std::string {
        for (const ContentsEntry& e : entries) {
            // An entry's own page, if it exists in the file, comes before any of its children.
            if (!e.local.empty() && !find(e.local).empty())
                return e.local;
            std::string inner = first(e.children);
            if (!inner.empty())
                return inner;
        }
        return {};
    };
    std::string topic = first(contents_);
    if (!topic.empty())
        return topic;
    // With no usable contents, the first page in enumeration order is taken. Internal objects
    // whose paths start with "/#" or "/$" are skipped.
    for (const std::string& o : objects_)
        if (isPagePath(o) && o.rfind("/#", 0) != 0 && o.rfind("/$", 0) != 0)
            return o;
    return {};
}

// Empty for a context number the map does not hold.
std::string ChmFile::topicFor(int context) const {
    auto it = contextMap_.find(context);
    return it == contextMap_.end() ? std::string() : it->second;
}

} // namespace pelmira::app
