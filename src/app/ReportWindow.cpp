/*
 * Builds the report dialog from a ReportModel: a head label, a vertical splitter holding the
 * summary and detail trees, a save-result label, and the buttons. Both trees are filled once, in
 * the constructor. The event lines under each summary or detail line are not created then; they
 * are kept in pending_, reached from their item through kPendingRole, and turned into child items
 * by unfold when the item is first expanded. Saving goes through the picker and then saveReport,
 * and the last saved file becomes the next suggestion.
 */
#include "app/ReportWindow.h"

#include "app/ErrorBox.h"
#include "app/FormKit.h"
#include "app/Help.h"
#include "app/KeyboardKit.h"
#include "app/ScreenFit.h"
#include "platform/path_text.h"
#include "run/report_model.h"
#include "run/report_words.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStringList>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pelmira::app {

namespace {

// The role that holds, in a folded item, the position of its events in pending_ (plus one).
constexpr int kPendingRole = Qt::UserRole + 1;

// The length is passed explicitly, so a string_view that is not null-terminated is converted
// correctly.
QString qs(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Each tree is a single headerless column with one item selectable at a time.
QTreeWidget* makeTree(QWidget* parent, const char* name) {
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QString::fromLatin1(name));
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    // A long line is shown whole, the tree scrolling sideways, rather than cut short.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    return tree;
}

// The item's own font is copied and changed, so only its weight differs from the other items.
void setBoldItem(QTreeWidgetItem* item) {
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
}

} // namespace

// Widgets are created first, because nameForScreenReaders and the fill methods use them; the trees
// are filled last.
TInforme::TInforme(const run::RunReport& report, run::ReportModel model, ReportFilePicker& picker,
                   std::filesystem::path suggested, QWidget* parent)
    : QDialog(parent), report_(report), model_(std::move(model)), picker_(picker),
      suggested_(std::move(suggested)) {
    setObjectName(QStringLiteral("Informe"));
    setWindowTitle(qs(model_.head.title));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setHelpContext(this, kReportHelpContext);
    // This is only the starting size; keepOnScreen may shrink or move the window to fit the
    // screen.
    resize(820, 560);
    useKeyboardKit();
    // On a small or scaled screen the window opens as large as fits, its buttons in sight.
    keepOnScreen(this);

    auto* layout = new QVBoxLayout(this);

    // The head label shows the outcome lines followed by the closing line, one per row.
    QStringList head;
    for (const std::string& line : model_.head.outcome)
        head << qs(line);
    head << qs(run::closingLine(model_));
    LabelTotal = new QLabel(head.join(QLatin1Char('\n')), this);
    LabelTotal->setObjectName(QStringLiteral("LabelTotal"));
    LabelTotal->setWordWrap(true);
    layout->addWidget(LabelTotal);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("SplitterInforme"));
    // Neither pane can be dragged down to nothing, so both trees stay reachable.
    splitter->setChildrenCollapsible(false);

    auto* summaryPane = new QWidget(splitter);
    auto* summaryLayout = new QVBoxLayout(summaryPane);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    LabelResumen =
        new QLabel(QStringLiteral("Resumen (abra una línea para ver sus avisos)"), summaryPane);
    LabelResumen->setObjectName(QStringLiteral("LabelResumen"));
    setBold(LabelResumen);
    summaryLayout->addWidget(LabelResumen);
    TreeResumen = makeTree(summaryPane, "TreeResumen");
    summaryLayout->addWidget(TreeResumen);

    auto* detailPane = new QWidget(splitter);
    auto* detailLayout = new QVBoxLayout(detailPane);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    LabelDetalle = new QLabel(QStringLiteral("Detalle por paso"), detailPane);
    LabelDetalle->setObjectName(QStringLiteral("LabelDetalle"));
    setBold(LabelDetalle);
    detailLayout->addWidget(LabelDetalle);
    TreeDetalle = makeTree(detailPane, "TreeDetalle");
    detailLayout->addWidget(TreeDetalle);

    splitter->addWidget(summaryPane);
    splitter->addWidget(detailPane);
    // Screen readers go through the panes in stacking order, which the splitter changes:
    // the summary is read first, as it shows first.
    summaryPane->stackUnder(detailPane);
    // New room is shared three to two between the summary and the details.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);

    LabelGuardado = new QLabel(this);
    LabelGuardado->setObjectName(QStringLiteral("LabelGuardado"));
    LabelGuardado->setWordWrap(true);
    LabelGuardado->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label stays hidden until the first successful save gives it text.
    LabelGuardado->hide();
    layout->addWidget(LabelGuardado);

    auto* buttons = new QHBoxLayout;
    BAyuda = new QPushButton(QStringLiteral("A&yuda"), this);
    BAyuda->setObjectName(QStringLiteral("BAyuda"));
    // Help and save are not auto-default, so Enter goes to Cerrar, the default button, whichever
    // button has focus.
    BAyuda->setAutoDefault(false);
    buttons->addWidget(BAyuda);
    buttons->addStretch(1);
    BGuardar = new QPushButton(QString::fromUtf8("&Guardar…"), this);
    BGuardar->setObjectName(QStringLiteral("BGuardar"));
    BGuardar->setAutoDefault(false);
    buttons->addWidget(BGuardar);
    BCerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    BCerrar->setObjectName(QStringLiteral("BCerrar"));
    BCerrar->setDefault(true);
    buttons->addWidget(BCerrar);
    layout->addLayout(buttons);

    connect(BAyuda, &QPushButton::clicked, this, &TInforme::BAyudaClick);
    connect(BGuardar, &QPushButton::clicked, this, &TInforme::BGuardarClick);
    connect(BCerrar, &QPushButton::clicked, this, &QDialog::accept);
    // Both trees use the same unfold, since their folded items are kept in the one pending_ list.
    for (QTreeWidget* tree : {TreeResumen, TreeDetalle})
        connect(tree, &QTreeWidget::itemExpanded, this, &TInforme::unfold);

    nameForScreenReaders();
    fillHead();
    fillSummary();
    fillDetails();
    TreeResumen->setFocus();
}

void TInforme::nameForScreenReaders() {
    LabelResumen->setBuddy(TreeResumen);
    TreeResumen->setAccessibleName(QStringLiteral("Resumen"));
    TreeResumen->setAccessibleDescription(
        QString::fromUtf8("Lo que hay que corregir y lo demás, una línea por causa; abra una "
                          "línea para ver sus avisos"));
    LabelDetalle->setBuddy(TreeDetalle);
    TreeDetalle->setAccessibleName(QStringLiteral("Detalle por paso"));
    TreeDetalle->setAccessibleDescription(
        QString::fromUtf8("Los avisos de cada paso de la transformación, por clase"));
    // A hidden header is still offered to screen readers: it names the column as the tree is
    // named, rather than by its number.
    TreeResumen->setHeaderLabel(TreeResumen->accessibleName());
    TreeDetalle->setHeaderLabel(TreeDetalle->accessibleName());
    BAyuda->setAccessibleDescription(QStringLiteral("Abre la ayuda sobre el informe"));
    BGuardar->setAccessibleDescription(
        QStringLiteral("Guarda el informe en un archivo, como texto o como página web"));
    BCerrar->setAccessibleDescription(QStringLiteral("Cierra el informe"));
}

// The stored position is one more than the index, so the role's empty value, read as 0, means
// nothing pending: the first folded item stores 1 and refers to pending_[0]. An item with no
// events stores nothing and shows no expand indicator.
QTreeWidgetItem* TInforme::foldedItem(QTreeWidgetItem* parent, const QString& text,
                                      std::vector<const run::ReportEvent*> events) {
    auto* item = new QTreeWidgetItem(parent, {text});
    item->setToolTip(0, text);
    if (!events.empty()) {
        pending_.push_back(std::move(events));
        item->setData(0, kPendingRole, qulonglong(pending_.size()));
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    return item;
}

// Clearing the role before building the children makes a later expand or collapse of the same item
// do nothing. The vector is moved out rather than erased, so the slot is left empty and every
// other item's stored position stays valid.
void TInforme::unfold(QTreeWidgetItem* item) {
    const qulonglong at = item->data(0, kPendingRole).toULongLong();
    if (at == 0)
        return;
    item->setData(0, kPendingRole, QVariant());
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    std::vector<const run::ReportEvent*> events = std::move(pending_[at - 1]);
    QList<QTreeWidgetItem*> children;
    children.reserve(qsizetype(events.size()));
    for (const run::ReportEvent* e : events)
        children.push_back(new QTreeWidgetItem({qs(e->line())}));
    item->addChildren(children);
}

// The head items hang, bold, as the first line of the summary tree.
void TInforme::fillHead() {
    auto* head = new QTreeWidgetItem(TreeResumen, {qs(run::words::kHeadItems)});
    setBoldItem(head);
    for (const run::HeadItem& item : model_.head.items)
        new QTreeWidgetItem(head, {qs(item.label) + QStringLiteral(": ") + qs(item.value)});
}

// The pointers refer to entries of report_.events(), selected by the indices each summary line
// holds, so the report must outlive the window. The "nothing to fix" line appears only when there
// are events and none of them needs fixing.
void TInforme::fillSummary() {
    const auto& events = report_.events();
    if (model_.toFix.empty() && model_.events > 0)
        new QTreeWidgetItem(TreeResumen, {qs(run::words::kNothingToFix)});
    for (const run::SummaryGroup& group : run::summaryGroups(model_)) {
        auto* item = new QTreeWidgetItem(TreeResumen, {qs(group.heading)});
        setBoldItem(item);
        for (const run::SummaryLine& line : group.lines) {
            std::vector<const run::ReportEvent*> ofLine;
            ofLine.reserve(line.events.size());
            for (const std::size_t i : line.events)
                ofLine.push_back(&events[i]);
            foldedItem(item, qs(line.text), std::move(ofLine));
        }
        // Each group opens expanded unless the model marks it as folded; its lines stay folded
        // either way.
        item->setExpanded(!group.folded);
    }
}

// Each step is a bold line, with one folded line per kind under it that holds that kind's events.
void TInforme::fillDetails() {
    for (const run::ReportStepBlock& step : model_.details) {
        auto* stepItem = new QTreeWidgetItem(TreeDetalle, {qs(run::words::stepHeading(step))});
        setBoldItem(stepItem);
        for (const run::ReportKindBlock& kind : step.kinds)
            foldedItem(stepItem, qs(run::words::kindLine(kind)), kind.events);
    }
}

// suggested_ and the label change only after saveReport returns, so a failed save leaves both as
// they were. A cancelled dialog changes nothing.
void TInforme::BGuardarClick() {
    guarded(this, [this] {
        const std::optional<ReportFileChoice> choice = picker_.pickReportFile(this, suggested_);
        if (!choice)
            return;
        saveReport(*choice, model_);
        // The next save starts where this one went.
        suggested_ = choice->file;
        LabelGuardado->setText(QString::fromUtf8("Informe guardado en ") +
                               QString::fromStdString(platform::pathText(choice->file)));
        LabelGuardado->show();
    });
}

void TInforme::BAyudaClick() {
    guarded(this, [this] { HelpSystem::instance().showContext(kReportHelpContext, this); });
}

// A key that showHelpForKey handles is not passed on, so the dialog's own handling does not see
// it.
void TInforme::keyPressEvent(QKeyEvent* event) {
    if (!showHelpForKey(this, event))
        QDialog::keyPressEvent(event);
}

} // namespace pelmira::app
