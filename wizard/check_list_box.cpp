/*
 * Shows a single-selection list whose rows carry a tick image, an enabled flag and a number beside
 * their text. Clicks and Space go through AdvanceTick, the menu and the Ctrl+A keys through
 * CheckAll; both end in SetCheck, which asks for a repaint. Painting returns through Delegate to
 * DrawWholeItem, which draws the tick and leaves the text to DrawItem. One row height serves
 * layout, hit testing and drawing, so it must change through SetItemHeight.
 */
#include "wizard/check_list_box.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <memory>

#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/code_page.h"
#include "wizard/ansi_text.h"
#include "wizard/artwork.h"

namespace wizard {
namespace {

// The bitmap holds this many images side by side, and a check value is the index of its image: in
// a strip 39 pixels wide, value 1 starts at pixel 13.
constexpr int kCheckImageCount = 3;
constexpr QColor kGreyText(128, 128, 128);

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // tolower takes no negative values other than EOF, so a char above 127 must pass through
        // unsigned char first.
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

// Made only when something is first set on a row. These defaults must agree with what GetCheck,
// IsEnabled and GetItemData answer for a row without a record.
struct CCheckListBox::ItemRecord {
    uint16_t check = kUnticked;
    bool enabled = true;
    uint32_t userData = 0;
};

// An item keeps its bytes as added and, once needed, its record; both go
// with the item.
class CCheckListBox::Item : public QListWidgetItem {
  public:
    // The base class is initialised before the members, so the text is still whole when its
    // display form is made and is moved into bytes only afterwards.
    explicit Item(std::string text)
        : QListWidgetItem(QString::fromStdString(platform::ForDisplay(text))),
          bytes(std::move(text)) {}
    const std::string bytes;
    std::unique_ptr<ItemRecord> record;
};

// Hands the drawing of every item to the box, at the box's item height.
class CCheckListBox::Delegate : public QStyledItemDelegate {
  public:
    // The box is the delegate's parent and deletes it, so the reference stays valid for the
    // delegate's whole life.
    explicit Delegate(CCheckListBox& box) : QStyledItemDelegate(&box), box_(box) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const bool focused = (option.state & QStyle::State_HasFocus) != 0;
        box_.DrawWholeItem(*painter, option.rect, index.row(), selected, focused);
    }
    // Each row gives the same height, as setUniformItemSizes in the box's constructor requires.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {-1, box_.itemHeight()};
    }

  private:
    CCheckListBox& box_;
};

CCheckListBox::CCheckListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new Delegate(*this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the width left for text the same, however many rows are
    // added.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    itemHeight_ = MinimumItemHeight();
}

CCheckListBox::~CCheckListBox() = default;

// Loaded once, on first use, and kept until the program ends.
const QImage& CCheckListBox::CheckImages() {
    static const QImage strip = LoadBitmapResource(core::BitmapId::kChecks);
    return strip;
}

// Zero when the bitmap could not be loaded, as is CheckHeight; rows are then as high as their
// text.
int CCheckListBox::CheckWidth() {
    return CheckImages().width() / kCheckImageCount;
}

int CCheckListBox::CheckHeight() {
    return CheckImages().height();
}

// The extra pixel is the one DrawWholeItem leaves above the image. With text 15 high and images 13
// high the row is 15, from the larger of 15 and 14.
int CCheckListBox::MinimumItemHeight() const {
    return std::max(QFontMetrics(font()).height(), CheckHeight() + 1);
}

// A height below the minimum is raised to it; the new layout is needed because the view has placed
// its rows by the old height.
void CCheckListBox::SetItemHeight(int height) {
    itemHeight_ = std::max(height, MinimumItemHeight());
    doItemsLayout();
}

void CCheckListBox::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Zero makes DrawItem measure the new font. The row height falls back to the minimum, so a
        // larger height set earlier has to be set again after a font change.
        textHeight_ = 0;
        SetItemHeight(MinimumItemHeight());
    }
}

// The cast holds only because rows enter through InsertString, which creates an Item; one added by
// QListWidget's own addItem would break it. An index out of range gives nullptr.
CCheckListBox::Item* CCheckListBox::ItemAt(int index) const {
    return static_cast<Item*>(item(index));
}

// Returns nullptr for a missing row, and also for a row without a record when create is false.
CCheckListBox::ItemRecord* CCheckListBox::RecordOf(int index, bool create) {
    Item* entry = ItemAt(index);
    if (entry == nullptr)
        return nullptr;
    if (!entry->record && create)
        entry->record = std::make_unique<ItemRecord>();
    return entry->record.get();
}

// The whole viewport, a few lines: the rectangle of one line would lay out
// every line added since the last paint, once per call (a list filled
// line by line would take quadratic time).
void CCheckListBox::RepaintLines() {
    viewport()->update();
}

int CCheckListBox::AddString(std::string_view text) {
    return InsertString(-1, text);
}

int CCheckListBox::InsertString(int index, std::string_view text) {
    // A negative index or one past the end appends: in a list of three, both -1 and 7 become 3.
    // The row actually used is returned, and the widget owns the new item.
    const int at = index < 0 || index > count() ? count() : index;
    insertItem(at, new Item(std::string(text)));
    return at;
}

std::string CCheckListBox::GetText(int index) const {
    const Item* entry = ItemAt(index);
    return entry != nullptr ? entry->bytes : std::string();
}

void CCheckListBox::SetCheck(int index, uint16_t check) {
    // The two-state styles refuse a half tick and keep the row's present check. Other values are
    // stored as given, and drawing uses them as an image index.
    if (check == kHalfTicked && (checkStyle_ == kCheckBox || checkStyle_ == kAutoCheckBox))
        return;
    ItemRecord* record = RecordOf(index, true);
    if (record == nullptr)
        return;
    record->check = check;
    RepaintLines();
}

uint16_t CCheckListBox::GetCheck(int index) const {
    const Item* entry = ItemAt(index);
    return entry != nullptr && entry->record ? entry->record->check
                                             : static_cast<uint16_t>(kUnticked);
}

void CCheckListBox::Enable(int index, bool enabled) {
    ItemRecord* record = RecordOf(index, true);
    if (record == nullptr)
        return;
    record->enabled = enabled;
    RepaintLines();
}

// A missing row also answers true, so the mouse handlers test the index before asking.
bool CCheckListBox::IsEnabled(int index) const {
    const Item* entry = ItemAt(index);
    return entry == nullptr || !entry->record || entry->record->enabled;
}

uint32_t CCheckListBox::GetItemData(int index) const {
    const Item* entry = ItemAt(index);
    return entry != nullptr && entry->record ? entry->record->userData : 0;
}

bool CCheckListBox::SetItemData(int index, uint32_t itemData) {
    ItemRecord* record = RecordOf(index, true);
    if (record == nullptr)
        return false;
    record->userData = itemData;
    return true;
}

// The search includes the start row and does not wrap round. It compares whole stored bytes, so
// blanks put before a name must be in the text too; of duplicates, the first from start is found.
int CCheckListBox::FindStringExact(int start, std::string_view text) const {
    for (int i = std::max(start, 0); i < count(); ++i) {
        if (EqualIgnoringCase(ItemAt(i)->bytes, text))
            return i;
    }
    return -1;
}

QRect CCheckListBox::ItemRect(int index) const {
    const QListWidgetItem* entry = item(index);
    return entry != nullptr ? visualItemRect(entry) : QRect();
}

CCheckListBox::HitTest CCheckListBox::CheckFromPoint(const QPoint& point) const {
    HitTest hit;
    if (itemHeight_ <= 0 || point.y() < 0)
        return hit;
    const QListWidgetItem* top = itemAt(QPoint(0, 0));
    const int topIndex = top != nullptr ? row(top) : 0;
    // Counts whole rows down from the one at the top edge: with row 4 on top, rows 16 high and y
    // at 35, 35 / 16 is 2, which gives row 6. A point below the last row hits nothing.
    const int index = topIndex + point.y() / itemHeight_;
    if (index >= count())
        return hit;
    hit.index = index;
    // The same width DrawWholeItem sets aside for the image, so a click counts as on the tick
    // exactly there.
    hit.inCheck = point.x() < ItemRect(index).left() + CheckWidth() + 2;
    return hit;
}

// In the two excluded styles only the program changes ticks, through SetCheck; mouse, keys and
// menu leave them alone.
bool CCheckListBox::UserCycles() const {
    return checkStyle_ != kCheckBox && checkStyle_ != kThreeState;
}

// The three-state style goes 0, 1, 2 and back to 0. In the others any value but unticked becomes
// unticked.
void CCheckListBox::AdvanceTick(int index) {
    const uint16_t check = GetCheck(index);
    uint16_t next = kUnticked;
    if (checkStyle_ == kAutoThreeState)
        next = static_cast<uint16_t>((check + 1) % kCheckImageCount);
    else
        next = check == kUnticked ? kTicked : kUnticked;
    SetCheck(index, next);
}

// A disabled item never sees the click, so it is neither ticked nor
// selected.
void CCheckListBox::mousePressEvent(QMouseEvent* event) {
    // Done before the early return, so that a click on a disabled row still brings the keyboard to
    // the list.
    setFocus(Qt::MouseFocusReason);
    const HitTest hit = CheckFromPoint(event->position().toPoint());
    if (hit.index >= 0 && !IsEnabled(hit.index))
        return;
    if (hit.index >= 0 && hit.inCheck && UserCycles() && event->button() == Qt::LeftButton)
        AdvanceTick(hit.index);
    // Runs after a tick has changed as well, so the clicked row also becomes the selected one.
    QListWidget::mousePressEvent(event);
}

// Qt delivers the second press of a quick pair as a double click. Passing it on as a press lets
// two fast clicks on a tick advance it twice, and keeps disabled rows out of reach.
void CCheckListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    const HitTest hit = CheckFromPoint(event->position().toPoint());
    if (hit.index >= 0 && (hit.inCheck || !IsEnabled(hit.index))) {
        mousePressEvent(event);
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}

// Disabled rows keep their check.
void CCheckListBox::CheckAll(uint16_t check) {
    if (!UserCycles())
        return;
    for (int i = 0; i < count(); ++i) {
        if (IsEnabled(i))
            SetCheck(i, check);
    }
}

void CCheckListBox::contextMenuEvent(QContextMenuEvent* event) {
    if (!UserCycles() || count() == 0) {
        QListWidget::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    QAction* checkAll = menu.addAction(ToQString(core::LoadText(core::TextId::kCheckAll)));
    // The action lives only as long as the menu, so this shows the key there; keyPressEvent
    // handles it while the menu is closed.
    checkAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    QAction* uncheckAll = menu.addAction(ToQString(core::LoadText(core::TextId::kUncheckAll)));
    uncheckAll->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    // Dismissing the menu gives nullptr, which matches neither action and changes nothing.
    const QAction* chosen = menu.exec(event->globalPos());
    if (chosen == checkAll)
        CheckAll(kTicked);
    else if (chosen == uncheckAll)
        CheckAll(kUnticked);
}

bool CCheckListBox::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QListWidget::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const int index = CheckFromPoint(help->pos()).index;
    const QRect textArea =
        index >= 0 ? ItemRect(index).adjusted(CheckWidth() + 2, 0, 0, 0) : QRect();
    const QString text = index >= 0 ? item(index)->text() : QString();
    // A tip appears only for text that is cut off: a row 200 wide with images 13 wide leaves 185,
    // so text of 190 gets one. The width is measured with leading blanks, as drawn; the tip drops
    // them.
    if (index < 0 || QFontMetrics(font()).horizontalAdvance(text) <= textArea.width()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(help->globalPos(), text.trimmed(), viewport(), textArea);
    return true;
}

void CCheckListBox::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll) ||
        event->keyCombination() ==
            QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_A)) {
        // Both key combinations arrive here, and Shift tells them apart.
        CheckAll((event->modifiers() & Qt::ShiftModifier) != 0 ? kUnticked : kTicked);
        return;
    }
    const int caret = currentRow();
    if (event->key() != Qt::Key_Space || caret < 0 || !UserCycles()) {
        QListWidget::keyPressEvent(event);
        return;
    }
    // Space on a disabled row is used up without effect.
    if (IsEnabled(caret))
        AdvanceTick(caret);
}

void CCheckListBox::DrawWholeItem(QPainter& painter, const QRect& rect, int index, bool selected,
                                  bool focused) {
    // A disabled row, or any row of a disabled box, is drawn without the highlight even when
    // selected.
    const bool highlighted = selected && isEnabled() && IsEnabled(index);
    const QColor background =
        highlighted ? palette().color(QPalette::Highlight) : palette().color(QPalette::Base);
    const QRect checkArea(rect.left(), rect.top(), CheckWidth() + 2, rect.height());
    painter.fillRect(checkArea, background);
    // Centres the image: in a row 17 high, an image 13 high gets an offset of 2 and starts 3
    // pixels down. The limit at zero keeps it from starting above a low row.
    const int offset = std::max(0, (rect.height() - CheckHeight()) / 2);
    const QRect proposed(rect.left() + 1, rect.top() + 1 + offset, CheckWidth(), CheckHeight());
    const QRect place = OnGetCheckPosition(rect, proposed);
    painter.drawImage(place.topLeft(), CheckImages(),
                      QRect(CheckWidth() * GetCheck(index), 0, CheckWidth(), CheckHeight()));
    DrawItem(painter, rect.adjusted(CheckWidth() + 2, 0, 0, 0), index, selected, focused);
}

// Leaves the proposed place unchanged. DrawWholeItem uses only the top left corner of the answer,
// so another size would not scale the image.
QRect CCheckListBox::OnGetCheckPosition(const QRect&, const QRect& proposed) {
    return proposed;
}

void CCheckListBox::DrawItem(QPainter& painter, const QRect& rect, int index, bool selected,
                             bool focused) {
    const bool enabled = isEnabled() && IsEnabled(index);
    const bool highlighted = selected && enabled;
    QColor text = palette().color(QPalette::Text);
    if (!enabled)
        text = kGreyText;
    else if (highlighted)
        text = palette().color(QPalette::HighlightedText);
    painter.fillRect(
        rect, highlighted ? palette().color(QPalette::Highlight) : palette().color(QPalette::Base));
    // Measured once and kept until a font change sets it back to zero.
    if (textHeight_ == 0)
        textHeight_ = QFontMetrics(font()).height();
    const int offset = std::max(0, (rect.height() - textHeight_) / 2);
    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(QRect(rect.left(), rect.top() + offset, rect.width(), textHeight_),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item(index)->text());
    if (focused) {
        painter.setPen(QPen(text, 1, Qt::DotLine));
        // A one-pixel pen draws the right and bottom edges just outside the rectangle given, hence
        // one pixel less each way to stay within the row.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

}  // namespace wizard
