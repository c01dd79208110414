/*
 * Paints a list of step names by hand, without child widgets. The names are loaded once in the
 * constructor; SetCurrentStep only stores the index and asks for a repaint, and paintEvent draws
 * background, rows and separator afresh each time. The palette is held by reference and must
 * outlive the view.
 */
#include "wizard/steps_view.h"

#include <QFontMetrics>
#include <QPainter>

#include "core/resources.h"
#include "core/text_ids.h"
#include "wizard/ansi_text.h"
#include "wizard/ui_palette.h"

namespace wizard {
namespace {

// The separator's distance from the top and bottom: the top margin and 8.
constexpr int kSeparatorInset = 18;
constexpr int kSeparatorWidth = 2;

QString DisplayText(uint16_t id) {
    return ToQString(core::LoadText(id));
}

// The text area: the client rectangle inside the list's margins.
QRect TextArea(const QRect& client) {
    // Order: left, top, right, bottom. These starting values hold if the call leaves the array
    // untouched.
    int16_t margins[4] = {8, 10, 8, 10};
    (void)core::LoadLayoutValues(core::LayoutId::kStepListMargins, margins);
    // Both corner points belong to a QRect. In a client 200 wide, right() is 199, so margins of 8
    // give columns 8 to 191, which is 184 pixels.
    return QRect(QPoint(client.left() + margins[0], client.top() + margins[1]),
                 QPoint(client.right() - margins[2], client.bottom() - margins[3]));
}

}  // namespace

StepsView::StepsView(QWidget* parent, const UiPalette& uiPalette)
    : QWidget(parent), palette(uiPalette) {
    // The text ids of the names must be consecutive, in step order.
    for (size_t i = 0; i < stepNames.size(); ++i)
        stepNames[i] = DisplayText(static_cast<uint16_t>(core::TextId::kFirstStepName + i));
    // paintEvent covers the whole rectangle itself, so Qt need not fill it first.
    setAutoFillBackground(false);
}

void StepsView::SetCurrentStep(int index) {
    if (index == current)
        return;
    current = index;
    update();
}

void StepsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect client = rect();
    painter.fillRect(client, palette.LightGreyBrush());
    painter.setPen(Qt::black);

    const QRect area = TextArea(client);
    // Rounds down, and the rest stays free at the bottom: a height of 305 gives six rows of 50 and
    // 5 spare pixels.
    const int rowHeight = (area.height()) / static_cast<int>(stepNames.size());
    for (int i = 0; i < static_cast<int>(stepNames.size()); ++i) {
        const QRect row(area.left(), area.top() + i * rowHeight, area.width(), rowHeight);
        const bool highlighted = i == current;
        painter.setFont(highlighted ? palette.BoldFont() : palette.NormalFont());
        if (highlighted) {
            // The band follows the height of the bold line, not of the row. In a row of 50 with a
            // line of 16, the text starts at 17 and the band covers 16 to 33. It is filled before
            // the text is drawn, or it would hide the name.
            const int lineHeight = QFontMetrics(palette.BoldFont()).height();
            const int lineTop = row.top() + (row.height() - lineHeight) / 2;
            painter.fillRect(QRect(QPoint(row.left() - 1, lineTop - 1),
                                   QPoint(row.right() - 2, lineTop + lineHeight)),
                             palette.TealBrush());
        }
        painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         stepNames[static_cast<size_t>(i)]);
    }
    // Both corners count here too: with right() at 199 the separator takes columns 198 and 199.
    painter.fillRect(QRect(QPoint(client.right() - kSeparatorWidth + 1, kSeparatorInset),
                           QPoint(client.right(), client.bottom() - kSeparatorInset)),
                     palette.BlackBrush());
}

}  // namespace wizard
