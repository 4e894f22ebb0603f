/*
 * Switches the whole application between the look it started with and two Fusion looks, one light
 * and one dark. applyTheme() has platformLook() record the starting style and palette, then sets a
 * style through setStyle() and a palette to go with it. The record is made once, so the first
 * applyTheme() call has to come before other code changes the style or the palette. ListCheckStyle
 * wraps Fusion in both themes and alters only the check boxes of list items on a dark base.
 */
#include "theme.h"

#include <QApplication>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

const QString kFusion = QStringLiteral("Fusion");

// What the platform gave before any theme changed it.
struct PlatformLook {
    QString style;
    QPalette palette;
};

const PlatformLook &platformLook()
{
    // Filled on the first call and left alone afterwards, so later calls still give the look from
    // before the first theme. The QApplication must exist by then.
    static const PlatformLook look{QApplication::style()->objectName(), QApplication::palette()};
    return look;
}

QPalette darkPalette()
{
    const QColor window(53, 53, 53);
    const QColor base(35, 35, 35);
    const QColor text(235, 235, 235);
    const QColor disabled(127, 127, 127);
    const QColor highlight(42, 130, 218);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(45, 45, 45));
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, QColor(75, 75, 75));
    p.setColor(QPalette::Midlight, QColor(66, 66, 66));
    p.setColor(QPalette::Mid, QColor(40, 40, 40));
    p.setColor(QPalette::Dark, QColor(25, 25, 25));
    p.setColor(QPalette::Shadow, QColor(10, 10, 10));
    p.setColor(QPalette::Link, highlight.lighter(130));
    p.setColor(QPalette::LinkVisited, highlight.lighter(110));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    // setColor() without a group sets the colour for all groups, so the disabled colours have to
    // be put in after the general ones.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, disabled);
    return p;
}

// Fusion draws the check box of a list's item in the list's own colour with
// an edge a little darker than the window's: on a dark palette it cannot be
// seen. Its edge is drawn from the text's colour there instead.
class ListCheckStyle : public QProxyStyle
{
public:
    explicit ListCheckStyle(QStyle *base)
        : QProxyStyle(base)
    {
        // setStyle() tells styles apart by object name; with the base's name copied, the wrapper
        // still counts as Fusion there.
        setObjectName(base->objectName());
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        // Lightness runs from 0 to 255: the dark palette's base (35, 35, 35) has 35 and gets the
        // other edge, a white base has 255 and is drawn as Fusion does it.
        if (element != PE_IndicatorItemViewItemCheck || option->palette.color(QPalette::Base).lightness() >= 128) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // Fusion reads no more than the common part of the option here.
        QStyleOption edged(*option);
        edged.palette.setColor(QPalette::Window, option->palette.color(QPalette::Text).darker(160));
        QProxyStyle::drawPrimitive(element, &edged, painter, widget);
    }
};

void setStyle(const QString &name)
{
    QStyle *current = QApplication::style();
    const bool fusion = name == kFusion;
    // The name alone does not settle it: a platform whose own style is Fusion starts with a plain
    // one of the same name, which must still be replaced by the wrapped one for "light" and
    // "dark".
    if (current->objectName().compare(name, Qt::CaseInsensitive) == 0
        && fusion == (dynamic_cast<ListCheckStyle *>(current) != nullptr))
        return;
    // An unknown name gives null and leaves the current style in place. The application owns the
    // style it is given, and the wrapper owns its base, so neither is deleted here.
    if (QStyle *style = QStyleFactory::create(name))
        QApplication::setStyle(fusion ? new ListCheckStyle(style) : style);
}

} // namespace

const QStringList &themeNames()
{
    static const QStringList names{QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")};
    return names;
}

void applyTheme(const QString &theme)
{
    // Comes before any setStyle(): on the first call this is what records the platform's look.
    const PlatformLook &platform = platformLook();
    if (theme == QLatin1String("light") || theme == QLatin1String("dark")) {
        // The style goes first, as the light palette below is asked of the style then in use.
        setStyle(kFusion);
        // Fusion's own palette is its light one.
        QApplication::setPalette(theme == QLatin1String("dark") ? darkPalette() : QApplication::style()->standardPalette());
        return;
    }
    setStyle(platform.style);
    QApplication::setPalette(platform.palette);
}
