/*
 * Puts an engine page above a Close button in one window.
 */
#include "enginedialog.h"

#include "enginepage.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

EngineDialog::EngineDialog(const QString &libraryFile, const EngineActions &actions, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("engineDialog"));
    setWindowTitle(tr("Engine"));
    m_page = new EnginePage(libraryFile, actions, this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button emits rejected. Hiding keeps the page alive to receive the result of work
    // still running.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_page, 1);
    layout->addWidget(buttons);
    resize(640, 300);
}
