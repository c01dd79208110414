/*
 * Supplies the fixed colours, pens and fonts of the wizard's drawing, and the application palette
 * that gives standard controls the same look. The constructor fills in brushes and pens at once,
 * but the fonts derive from a page's own font, so they stay default fonts until CreatePageFonts
 * has run.
 */
#include "wizard/ui_palette.h"

#include <QWidget>
#include <utility>

namespace wizard {

UiPalette::UiPalette()
    : lightGrey_(QColor(192, 192, 192)),
      black_(QColor(0, 0, 0)),
      teal_(QColor(0, 128, 128)),
      whitePen_(QColor(255, 255, 255), 1),
      darkGreyPen_(QColor(64, 64, 64), 1) {}

QPalette ClassicPalette() {
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor lightGrey(192, 192, 192);
    const QColor grey(128, 128, 128);
    const QColor navy(0, 0, 128);
    // Roles missing from the table keep the colours of the default palette.
    QPalette palette;
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, lightGrey},
        {QPalette::WindowText, black},
        {QPalette::Base, white},
        {QPalette::AlternateBase, white},
        {QPalette::Text, black},
        {QPalette::PlaceholderText, grey},
        {QPalette::Button, lightGrey},
        {QPalette::ButtonText, black},
        {QPalette::BrightText, white},
        {QPalette::Light, white},
        {QPalette::Midlight, QColor(223, 223, 223)},
        {QPalette::Mid, QColor(160, 160, 160)},
        {QPalette::Dark, grey},
        {QPalette::Shadow, black},
        {QPalette::Highlight, navy},
        {QPalette::HighlightedText, white},
        {QPalette::ToolTipBase, QColor(255, 255, 225)},
        {QPalette::ToolTipText, black},
        {QPalette::Link, QColor(0, 0, 255)},
        {QPalette::LinkVisited, QColor(128, 0, 128)},
    };
    // All covers the disabled group as well, so this loop must come before the disabled overrides
    // below, or it would paint over their grey.
    for (const auto& [role, colour] : roles)
        palette.setColor(QPalette::All, role, colour);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, grey);
    // A disabled field takes the dialog's grey instead of white.
    palette.setColor(QPalette::Disabled, QPalette::Base, lightGrey);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, grey);
    return palette;
}

void UiPalette::CreatePageFonts(const QWidget& page) {
    normalFont_ = page.font();
    normalFont_.setWeight(QFont::Normal);
    boldFont_ = page.font();
    boldFont_.setWeight(QFont::Bold);
    hasPageFonts_ = true;
}

}  // namespace wizard
