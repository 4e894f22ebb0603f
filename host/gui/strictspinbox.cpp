#include "strictspinbox.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// The number of `text` without the box's prefix and suffix, as far as it is
// one: whatever more digits cannot bring into the range is still a number.
bool isWholeNumber(QString text, const QString &prefix, const QString &suffix)
{
    if (!prefix.isEmpty() && text.startsWith(prefix))
        text.remove(0, prefix.size());
    if (!suffix.isEmpty() && text.endsWith(suffix))
        text.chop(suffix.size());
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 9)
        return false;
    for (const QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

} // namespace

StrictSpinBox::StrictSpinBox(QWidget *parent)
    : QSpinBox(parent)
{
}

QString StrictSpinBox::rangeError(const QString &what) const
{
    if (inRange())
        return {};
    const QString range = tr("%1 takes a whole number from %2 to %3").arg(what).arg(minimum()).arg(maximum());
    const QString typed = cleanText();
    return typed.isEmpty() ? tr("%1.").arg(range) : tr("%1, not %2.").arg(range, typed);
}

QValidator::State StrictSpinBox::validate(QString &input, int &pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state == QValidator::Invalid && isWholeNumber(input, prefix(), suffix()))
        return QValidator::Intermediate;
    return state;
}

// QAbstractSpinBox would correct a text out of the range here: the line
// edit is told of the focus, and the text stays.
void StrictSpinBox::focusOutEvent(QFocusEvent *event)
{
    if (inRange())
        return QSpinBox::focusOutEvent(event);
    QCoreApplication::sendEvent(lineEdit(), event);
    QWidget::focusOutEvent(event);
}

void StrictSpinBox::hideEvent(QHideEvent *event)
{
    if (inRange())
        return QSpinBox::hideEvent(event);
    QWidget::hideEvent(event);
}

// Enter goes on to the dialog, which refuses the text, rather than
// correcting it first.
void StrictSpinBox::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !inRange())
        return event->ignore();
    QSpinBox::keyPressEvent(event);
}
