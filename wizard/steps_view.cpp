#include "wizard/steps_view.h"

#include <QFontMetrics>
#include <QPainter>

#include "core/resources.h"
#include "core/text_ids.h"
#include "wizard/ansi_text.h"

namespace wizard {
namespace {

const QColor kLightGrey(192, 192, 192);
const QColor kTeal(0, 128, 128);

// The separator's distance from the top and bottom: the top margin and 8.
constexpr int kSeparatorInset = 18;
constexpr int kSeparatorWidth = 2;

QString DisplayText(uint16_t id) {
    return ToQString(core::LoadText(id));
}

// The text area: the client rectangle inside the list's margins.
QRect TextArea(const QRect& client) {
    int16_t margins[4] = {8, 10, 8, 10};
    (void)core::LoadLayoutValues(core::LayoutId::kStepListMargins, margins);
    return QRect(QPoint(client.left() + margins[0], client.top() + margins[1]),
                 QPoint(client.right() - margins[2], client.bottom() - margins[3]));
}

}  // namespace

StepsView::StepsView(QWidget* parent, const QFont& normal, const QFont& bold)
    : QWidget(parent), normalFont(normal), boldFont(bold) {
    for (size_t i = 0; i < stepNames.size(); ++i)
        stepNames[i] = DisplayText(static_cast<uint16_t>(core::TextId::kFirstStepName + i));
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
    painter.fillRect(client, kLightGrey);
    painter.setPen(Qt::black);

    const QRect area = TextArea(client);
    const int rowHeight = (area.height()) / static_cast<int>(stepNames.size());
    for (int i = 0; i < static_cast<int>(stepNames.size()); ++i) {
        const QRect row(area.left(), area.top() + i * rowHeight, area.width(), rowHeight);
        const bool highlighted = i == current;
        painter.setFont(highlighted ? boldFont : normalFont);
        if (highlighted) {
            const int lineHeight = QFontMetrics(boldFont).height();
            const int lineTop = row.top() + (row.height() - lineHeight) / 2;
            painter.fillRect(QRect(QPoint(row.left() - 1, lineTop - 1),
                                   QPoint(row.right() - 2, lineTop + lineHeight)),
                             kTeal);
        }
        painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         stepNames[static_cast<size_t>(i)]);
    }
    painter.fillRect(QRect(QPoint(client.right() - kSeparatorWidth + 1, kSeparatorInset),
                           QPoint(client.right(), client.bottom() - kSeparatorInset)),
                     Qt::black);
}

}  // namespace wizard
