#pragma once

#include <QString>
#include <QStringList>

// The program's colours: "system" keeps the platform's style and palette,
// "light" and "dark" use the Fusion style with a palette of that kind.
const QStringList &themeNames();

// Applies `theme` to the whole application at once; a name that is not one
// of themeNames() counts as "system". The platform's style and palette are
// kept from the first call, so "system" puts them back after another theme.
void applyTheme(const QString &theme);
