/*
 * Sorts keys so the focused widget keeps its editing, navigation and typing keys, and window
 * commands get only the rest. isReservedKey joins the focus-key list and the printable range,
 * unless Ctrl, Alt or Meta is held. isReservedSequence and standardShortcuts build on it to drop
 * Qt's bindings that would take such a key, with explicit sequences for three commands.
 * acceptReservedShortcutOverride applies the same test inside a widget's event().
 */
#include "kit/KeyPolicy.h"

#include <QKeyEvent>

#include <algorithm>

namespace velquine::KeyPolicy {

namespace {

bool isFocusKey(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_Escape:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

bool isTypingKey(int key)
{
    // Key codes from Space up to ÿ are the Latin-1 range; Qt's special keys such as F1 lie far
    // above it, so they never count as typing.
    return key >= Qt::Key_Space && key <= Qt::Key_ydiaeresis;
}

} // namespace

bool isReservedKey(QKeyCombination combination)
{
    // Shift and the keypad flag keep a key what it is; Ctrl, Alt and Meta make it a command key.
    const Qt::KeyboardModifiers commandModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // So Ctrl+Left is free for a command, while Shift+Tab (Backtab) and Shift+A stay with the
    // widget.
    if (combination.keyboardModifiers() & commandModifiers)
        return false;
    const int key = combination.key();
    return isFocusKey(key) || isTypingKey(key);
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

bool typesText(const QKeyEvent& event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event.text();
    // One printable character is enough. Space counts as neither punctuation, symbol, letter nor
    // mark, so a lone space gives false.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.isPunct() || c.isSymbol() || c.isLetterOrNumber() || c.isMark(); });
}

bool isReservedSequence(const QKeySequence& sequence)
{
    // One reserved key anywhere drops the whole sequence: the chord Ctrl+K, Tab is left out.
    for (int i = 0; i < sequence.count(); ++i)
        if (isReservedKey(sequence[i]))
            return true;
    return false;
}

QList<QKeySequence> standardShortcuts(QKeySequence::StandardKey key)
{
    if (key == QKeySequence::Delete)
        return {};
    QList<QKeySequence> result;
    for (const QKeySequence& sequence : QKeySequence::keyBindings(key))
        if (!isReservedSequence(sequence))
            result.append(sequence);
    // The fallback is used only when Qt gives no bindings or every one was reserved.
    if (!result.isEmpty())
        return result;
    switch (key) {
    case QKeySequence::SaveAs:
        return {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)};
    case QKeySequence::Preferences:
        return {QKeySequence(Qt::CTRL | Qt::Key_Comma)};
    case QKeySequence::Quit:
        return {QKeySequence(Qt::CTRL | Qt::Key_Q)};
    default:
        return {};
    }
}

bool acceptReservedShortcutOverride(QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    if (!isReservedKey(keyEvent->keyCombination()))
        return false;
    event->accept();
    return true;
}

} // namespace velquine::KeyPolicy
