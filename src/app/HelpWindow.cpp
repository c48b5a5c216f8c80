// The help viewer of our own: the contents tree and the page browser over a ChmFile, and the
// window that holds them.

#include "app/HelpWindow.h"

#include "app/KeyboardKit.h"
#include "app/ScreenFit.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QSplitter>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>

namespace pelmira::app {

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("HelpBrowser"));
    // Clicked links are not followed by QTextBrowser itself; every one goes through followLink.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HelpBrowser::followLink);
}

// The chm scheme marks a page of the help file; setSource then fetches it through loadResource.
void HelpBrowser::showTopic(const std::string& objectPath) {
    QUrl url;
    url.setScheme(QStringLiteral("chm"));
    url.setPath(QString::fromStdString(objectPath));
    setSource(url);
}

// The base against which relative links and resources are resolved.
std::string HelpBrowser::currentTopic() const {
    return source().path().toStdString();
}

void HelpBrowser::followLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // Web and mail links leave the help and go to the desktop's handler.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto")) {
        QDesktopServices::openUrl(url);
        return;
    }
    // A bare "#name" stays on the current page.
    if (url.toString().startsWith(QLatin1Char('#'))) {
        scrollToAnchor(url.fragment());
        return;
    }
    const std::string path = objectPathForLink(url.toString(), currentTopic());
    QUrl target;
    target.setScheme(QStringLiteral("chm"));
    target.setPath(QString::fromStdString(path));
    // objectPathForLink drops the fragment, so it is put back here for setSource to scroll to.
    if (url.hasFragment())
        target.setFragment(url.fragment());
    setSource(target);
}

// Serves pages, style sheets and images from the help file, resolving each name against the page
// being shown. Text comes back decoded by decodePage and anything else as raw bytes. An empty
// QVariant means missing.
QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    if (!file_)
        return {};
    const std::string path = objectPathForLink(name.path(), currentTopic());
    const std::optional<QByteArray> bytes = file_->read(path);
    if (!bytes)
        return {};
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource ||
        isPagePath(path))
        return decodePage(*bytes);
    return *bytes;
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    // Closing the window destroys it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(this);
    tree_ = new QTreeWidget(splitter);
    tree_->setObjectName(QStringLiteral("HelpContents"));
    tree_->setHeaderHidden(true);
    browser_ = new HelpBrowser(splitter);
    splitter->addWidget(tree_);
    splitter->addWidget(browser_);
    // The page takes any width beyond the starting 220 and 540.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 540});
    layout->addWidget(splitter);
    resize(780, 540);
    useKeyboardKit();
    keepOnScreen(this);
    // Escape and Ctrl+W close the help, as they close the help viewers users know.
    auto* closing = new QShortcut(this);
    closing->setKeys({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    closing->setContext(Qt::WindowShortcut);
    connect(closing, &QShortcut::activated, this, &QWidget::close);
    tree_->setAccessibleName(QStringLiteral("Contenido de la ayuda"));
    browser_->setAccessibleName(QStringLiteral("Página de la ayuda"));
    // The item's UserRole holds the entry's object path. Entries without one, such as folder
    // headings, show nothing.
    connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const std::string local = item->data(0, Qt::UserRole).toString().toStdString();
        if (!local.empty())
            browser_->showTopic(local);
    });
    // A single click opens a topic as activation does.
    connect(tree_, &QTreeWidget::itemClicked, tree_, &QTreeWidget::itemActivated);
}

// `file` must be non-null: its contents and path are read straight away to rebuild the tree and
// the title.
void HelpWindow::setFile(std::shared_ptr<ChmFile> file) {
    file_ = std::move(file);
    browser_->setFile(file_);
    tree_->clear();
    addEntries(nullptr, file_->contents());
    tree_->expandAll();
    setWindowTitle(QStringLiteral("Ayuda - %1")
                       .arg(QFileInfo(QString::fromStdString(file_->path())).fileName()));
}

// Recurses in step with the contents, so the tree has the same nesting; a null parent adds a
// top-level item.
void HelpWindow::addEntries(QTreeWidgetItem* parent, const std::vector<ContentsEntry>& entries) {
    for (const ContentsEntry& e : entries) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, e.name);
        item->setData(0, Qt::UserRole, QString::fromStdString(e.local));
        addEntries(item, e.children);
    }
}

void HelpWindow::showContents() {
    showTopic(file_->firstTopic());
}

// Besides loading the page, it selects it in the tree and brings the window to the front.
void HelpWindow::showTopic(const std::string& objectPath) {
    browser_->showTopic(objectPath);
    selectTopic(objectPath);
    show();
    raise();
    activateWindow();
}

void HelpWindow::selectTopic(const std::string& objectPath) {
    const QString wanted = QString::fromStdString(objectPath);
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        // Compares paths without regard to case; the first match in tree order is selected.
        if ((*it)->data(0, Qt::UserRole).toString().compare(wanted, Qt::CaseInsensitive) == 0) {
            tree_->setCurrentItem(*it);
            return;
        }
    }
    // A topic absent from the contents clears the selection.
    tree_->setCurrentItem(nullptr);
}

bool HelpWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowBlocked) {
        blocked_ = true;
        // Qt blocks every window that is not the modal one or a window of its own. The help
        // joins the modal window once the blocking is done (not from inside it).
        QTimer::singleShot(0, this, &HelpWindow::joinModalWindow);
    } else if (event->type() == QEvent::WindowUnblocked) {
        blocked_ = false;
    }
    return QWidget::event(event);
}

void HelpWindow::joinModalWindow() {
    QWidget* modal = QApplication::activeModalWidget();
    // blocked_ is checked again because the window may be unblocked before this deferred call
    // runs.
    if (!blocked_ || !modal || modal == this || !windowHandle() || !modal->windowHandle())
        return;
    // A window transient for the modal one counts as one of its own: input reaches it again.
    windowHandle()->setTransientParent(modal->windowHandle());
}

} // namespace pelmira::app
