#pragma once

#include <QSpinBox>

// A spin box that leaves a number typed out of its range as it was typed,
// for the dialog to refuse with a message. A plain QSpinBox drops the
// keystroke that leaves the range ("10" in 1..8 stays "1") or puts the
// previous value back when it loses the focus or is hidden, without a word.
// The arrows stay within the range.
class StrictSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit StrictSpinBox(QWidget *parent = nullptr);

    // Whether the text is a number within the range, which value() then is.
    bool inRange() const { return hasAcceptableInput(); }
    // "Downloads at once takes a whole number from 1 to 16, not 17.", or an
    // empty text while inRange(); `what` names the field.
    QString rangeError(const QString &what) const;

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
