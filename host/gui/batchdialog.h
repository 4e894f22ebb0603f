#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The addresses of a list to download, typed, pasted or read from a file
// (an address a line, "#" comments), and the subtitle languages each video
// gets when it has them.
class BatchDialog : public QDialog
{
    Q_OBJECT
public:
    // `what` tells the user the quality and folder the downloads take.
    explicit BatchDialog(const QString &what, QWidget *parent = nullptr);

    // Valid once the dialog was accepted.
    QStringList addresses() const { return m_addressList; }
    QStringList subtitleLanguages() const { return m_languages; }

    void accept() override;
    // Puts the addresses of `file` into the list, as Open file... does.
    void openFile(const QString &file);

private:
    void chooseFile();
    void refuse(const QString &error);

    QPlainTextEdit *m_addresses = nullptr;
    QLineEdit *m_subtitles = nullptr;
    QLabel *m_error = nullptr;
    QStringList m_addressList;
    QStringList m_languages;
};
