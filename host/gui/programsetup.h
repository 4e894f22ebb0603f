#pragma once

#include <QList>

class QLocale;
class QTranslator;

// The program's window icon, from its resources.
void setProgramIcon();

// Qt's own translation and the program's for `locale`, installed on the
// application; the program's English one gives the plural forms. Answers the
// translators installed (the application owns them), so that a caller can
// take them out again by deleting them.
QList<QTranslator *> installTranslations(const QLocale &locale);
