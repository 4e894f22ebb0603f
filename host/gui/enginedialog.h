#pragma once

#include "enginecheck.h"

#include <QDialog>

class EnginePage;

// The engine page in a window of its own that stays beside the main window:
// closing it while a check or an update runs only hides it, and the work
// goes on.
class EngineDialog : public QDialog
{
    Q_OBJECT
public:
    EngineDialog(const QString &libraryFile, const EngineActions &actions, QWidget *parent = nullptr);

    EnginePage *page() const { return m_page; }

private:
    EnginePage *m_page = nullptr;
};
