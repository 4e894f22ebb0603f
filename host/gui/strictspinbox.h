#pragma once

#include <QSpinBox>

// A spin box for a number from `minimum` to `maximum` that takes any number
// typed (up to six digits) as it is, for the dialog to refuse one outside
// with a message. A QSpinBox of that range drops the keystroke that leaves
// it ("10" in 1..8 stays "1") or puts the previous value back unasked. The
// arrows, keys and wheel stay within the range.
class StrictSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    StrictSpinBox(int minimum, int maximum, QWidget *parent = nullptr);

    bool inRange() const { return value() >= m_minimum && value() <= m_maximum; }
    // "Downloads at once takes a whole number from 1 to 16, not 17.", or an
    // empty text while inRange(); `what` names the field.
    QString rangeError(const QString &what) const;

    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    const int m_minimum;
    const int m_maximum;
};
