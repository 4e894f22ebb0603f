#include "strictspinbox.h"

namespace {

// What QSpinBox itself takes: every number with up to six digits.
constexpr int kTypedMaximum = 999999;

} // namespace

StrictSpinBox::StrictSpinBox(int minimum, int maximum, QWidget *parent)
    : QSpinBox(parent)
    , m_minimum(minimum)
    , m_maximum(maximum)
{
    setRange(0, kTypedMaximum);
}

QString StrictSpinBox::rangeError(const QString &what) const
{
    if (inRange())
        return {};
    return tr("%1 takes a whole number from %2 to %3, not %4.").arg(what).arg(m_minimum).arg(m_maximum).arg(value());
}

void StrictSpinBox::stepBy(int steps)
{
    setValue(qBound(m_minimum, value() + steps * singleStep(), m_maximum));
    selectAll();
}

QAbstractSpinBox::StepEnabled StrictSpinBox::stepEnabled() const
{
    // Out of the range, either arrow brings the number back into it.
    if (!inRange())
        return StepUpEnabled | StepDownEnabled;
    StepEnabled enabled = StepNone;
    if (value() < m_maximum)
        enabled |= StepUpEnabled;
    if (value() > m_minimum)
        enabled |= StepDownEnabled;
    return enabled;
}
