#include "app/KeyboardKit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>

namespace pelmira::app {

namespace {

bool isEnterKey(const QKeyEvent* key) {
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           modifiers == Qt::NoModifier;
}

// Enter on a focused push button presses it. Only the button itself sees the key (it has the
// focus), so the filter acts on key presses sent to a push button; every other key, and Enter
// anywhere else, goes its usual way (to the dialog's default button, for one).
class EnterPressesFocusedButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled() || !button->isVisible())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!isEnterKey(key) || key->isAutoRepeat())
            return false;
        button->click();
        return true;
    }
};

// The platform's style, with a frame of the highlight colour inside the push button that has the
// focus: the style's own mark (a faint line, or nothing until a key has moved the focus) is easy
// to miss on the windows' gradient panels.
class FocusFrameStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element != CE_PushButton || !(option->state & State_HasFocus) ||
            !(option->state & State_Enabled))
            return;
        painter->save();
        QPen pen(option->palette.color(QPalette::Active, QPalette::Highlight), kFocusFrameWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        const int inset = kFocusFrameWidth / 2 + 2;
        painter->drawRect(QRectF(option->rect).adjusted(inset, inset, -inset, -inset));
        painter->restore();
    }
};

} // namespace

void useKeyboardKit() {
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    qApp->installEventFilter(new EnterPressesFocusedButton(qApp));
    // By the style's name: a proxy built on the application's own style object would be deleted
    // with it when the proxy takes its place.
    QApplication::setStyle(new FocusFrameStyle(QApplication::style()->name()));
}

} // namespace pelmira::app
