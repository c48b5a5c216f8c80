#include "app/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace pelmira::app {

namespace {

// The start of a span of `length` inside [low, low + room): its own start when it fits there,
// else moved the least that brings it inside; a span longer than the room starts at `low`.
int fittedStart(int start, int length, int low, int room) {
    if (length >= room)
        return low;
    return std::clamp(start, low, low + room - length);
}

} // namespace

QRect fittedClientRect(const QRect& client, const QMargins& frame, const QRect& available,
                       bool resizable, const QSize& minimum) {
    QSize size = client.size();
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    if (resizable) {
        size.setWidth(std::max(std::min(size.width(), room.width()), minimum.width()));
        size.setHeight(std::max(std::min(size.height(), room.height()), minimum.height()));
    }
    const QRect framed = client.marginsAdded(frame);
    const int left = fittedStart(framed.left(), size.width() + frame.left() + frame.right(),
                                 available.left(), available.width());
    const int top = fittedStart(framed.top(), size.height() + frame.top() + frame.bottom(),
                                available.top(), available.height());
    return QRect(QPoint(left + frame.left(), top + frame.top()), size);
}

namespace {

QScreen* screenOf(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    if (QScreen* at = QGuiApplication::screenAt(frame.center()))
        return at;
    if (QScreen* at = QGuiApplication::screenAt(frame.topLeft()))
        return at;
    if (const QWidget* parent = window->parentWidget())
        if (QScreen* own = parent->screen())
            return own;
    return QGuiApplication::primaryScreen();
}

bool isResizable(const QWidget* window) {
    return window->minimumSize() != window->maximumSize();
}

// The frame the system draws around the window: known once the window has been shown; before,
// what the platform reports for a window not yet framed (nothing on X11 without a window
// manager; on Windows, the frame the window will get).
QMargins reportedFrameOf(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    const QMargins drawn(client.left() - frame.left(), client.top() - frame.top(),
                         frame.right() - client.right(), frame.bottom() - client.bottom());
    if (!drawn.isNull())
        return drawn;
    if (const QWindow* handle = window->windowHandle())
        return handle->frameMargins();
    return {};
}

// A window with a caption has borders too. Wine (at 192 DPI, drawing its own frames) reports a
// caption and no borders, or borders of -1, while it draws 2 to 3 pixels on each side and below:
// a window fitted to the reported frame then ends those pixels past the screen's edge.
QMargins frameOf(const QWidget* window) {
    QMargins frame = reportedFrameOf(window);
    if (frame.top() > 0) {
        constexpr int kLeastBorder = 4;
        frame.setLeft(std::max(frame.left(), kLeastBorder));
        frame.setRight(std::max(frame.right(), kLeastBorder));
        frame.setBottom(std::max(frame.bottom(), kLeastBorder));
    }
    return frame;
}

class ScreenKeeper : public QObject {
public:
    explicit ScreenKeeper(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show && !event->spontaneous()) {
            fitIntoScreen(window_);
            // The frame a window manager adds is known only once it has framed the window.
            QTimer::singleShot(0, this, [this] {
                if (window_ && window_->isVisible())
                    fitIntoScreen(window_);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> window_;
};

} // namespace

void fitIntoScreen(QWidget* window) {
    if (!window || !window->isWindow())
        return;
    if (const QWindow* handle = window->windowHandle(); handle && handle->parent())
        return;
    const QScreen* screen = screenOf(window);
    if (!screen)
        return;
    // A window's position is that of its frame: the client area lies the frame's width inside.
    const QMargins frame = frameOf(window);
    const QPoint inside(frame.left(), frame.top());
    const QRect client(window->pos() + inside, window->size());
    const QRect fitted = fittedClientRect(client, frame, screen->availableGeometry(),
                                          isResizable(window), window->minimumSize());
    if (fitted.size() != client.size())
        window->resize(fitted.size());
    if (fitted.topLeft() != client.topLeft())
        window->move(fitted.topLeft() - inside);
}

void keepOnScreen(QWidget* window) {
    new ScreenKeeper(window);
}

} // namespace pelmira::app
