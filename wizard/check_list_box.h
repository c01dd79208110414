// A list box with a check box in front of every item. Each item may carry a
// record: its tick (unticked, ticked, half ticked), whether it is enabled,
// and the item data its owner stored. An item without a record is unticked
// and enabled, with item data 0. A disabled item is drawn grey and cannot
// be ticked or selected with the mouse.
#pragma once

#include <QListWidget>
#include <cstdint>
#include <string>
#include <string_view>

class QPainter;
class QImage;

namespace wizard {

class CCheckListBox : public QListWidget {
    Q_OBJECT

  public:
    // The check styles, numbered as the Windows button styles.
    enum CheckStyle : uint16_t {
        kNoCheckStyle = 0,
        kCheckBox = 2,        // ticks only through SetCheck
        kAutoCheckBox = 3,    // the user cycles unticked, ticked
        kThreeState = 5,      // ticks only through SetCheck, half ticks allowed
        kAutoThreeState = 6,  // the user cycles unticked, ticked, half ticked
    };
    enum Check : uint16_t { kUnticked = 0, kTicked = 1, kHalfTicked = 2 };

    struct HitTest {
        int index = -1;        // -1: no item at the point
        bool inCheck = false;  // the point is in the item's check box
    };

    // A list of texts, one item selected at a time.
    explicit CCheckListBox(QWidget* parent);
    ~CCheckListBox() override;

    void SetCheckStyle(uint16_t style) { checkStyle_ = style; }

    // Appends or inserts a text item (the bytes are kept as given and shown
    // converted for display); the index.
    int AddString(std::string_view text);
    int InsertString(int index, std::string_view text);
    // The text of an item as added; empty for an invalid index.
    std::string GetText(int index) const;

    // A half tick is refused in the two-state styles; an invalid index
    // changes nothing.
    void SetCheck(int index, uint16_t check);
    uint16_t GetCheck(int index) const;
    void Enable(int index, bool enabled);
    bool IsEnabled(int index) const;
    // The owner's item data; 0 for an item without record or an invalid index.
    uint32_t GetItemData(int index) const;
    bool SetItemData(int index, uint32_t itemData);
    // The first item from start (0 for -1) whose text equals text, ignoring
    // ASCII case; -1 when none.
    int FindStringExact(int start, std::string_view text) const;

    // In a style the user ticks in: every enabled item ticked (Check all,
    // Ctrl+A) or unticked (Uncheck all, Ctrl+Shift+A); the two are also
    // the list's context menu.
    void CheckAll(uint16_t check);

    // The item height, never below MinimumItemHeight.
    void SetItemHeight(int height);
    int itemHeight() const { return itemHeight_; }
    // The larger of the font's line height and the check height + 1 (for a
    // list with strings), else the check height + 1.
    int MinimumItemHeight() const;

    // Which item a point of the viewport is on, and whether it is on the
    // check box.
    HitTest CheckFromPoint(const QPoint& point) const;
    // The rectangle of an item in viewport coordinates.
    QRect ItemRect(int index) const;

    // The strip of check images: unticked, ticked, half ticked.
    static const QImage& CheckImages();
    static int CheckWidth();
    static int CheckHeight();

  protected:
    // Draws the item (rectangle right of the check box); by default its text.
    virtual void DrawItem(QPainter& painter, const QRect& rect, int index, bool selected,
                          bool focused);
    // Where the check image goes; by default where it is proposed.
    virtual QRect OnGetCheckPosition(const QRect& itemRect, const QRect& proposed);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A text cut at the right edge shows whole in a tooltip.
    bool viewportEvent(QEvent* event) override;

  private:
    class Delegate;
    struct ItemRecord;
    class Item;

    Item* ItemAt(int index) const;
    ItemRecord* RecordOf(int index, bool create);
    void RepaintLines();
    void AdvanceTick(int index);
    bool UserCycles() const;
    void DrawWholeItem(QPainter& painter, const QRect& rect, int index, bool selected,
                       bool focused);

    uint16_t checkStyle_ = kNoCheckStyle;
    int itemHeight_ = 0;
    int textHeight_ = 0;  // measured on first drawing
};

}  // namespace wizard
