// Page "4. Address Books": the Eudora nickname files, all checked, and
// where the converted LDIF books go: a directory, or one file when there is
// a single book (or the command line asked for one). "Choose..." offers the
// file-save dialog or the directory chooser. Next converts the checked
// books, under the progress window when there is more to do than one slice.
#pragma once

#include <memory>
#include <string>

#include "addressbook/address_book_task.h"
#include "core/sinks.h"
#include "eudora/eudora_catalogue.h"
#include "wizard/address_book_choice.h"
#include "wizard/base_page.h"

class QLineEdit;
class QPushButton;

namespace wizard {

class CCheckListBox;

class CAddressBookPage : public CBasePage, public core::NicknameFileSink {
  public:
    explicit CAddressBookPage(WizardFrame& frame);

    void OnEnterPage(PageId from) override;
    QWidget* FirstFocus() const override;
    PageAnswer OnNext() override;
    void OnJobFinished(bool success) override;
    void LetGoOfJob() override;
    void OnNicknameFile(std::string_view displayName) override;

    CCheckListBox* bookList() const { return list; }
    QLineEdit* destinationEdit() const;
    QPushButton* chooseButton() const;
    const std::string& destination() const { return choice.destination; }
    bool SingleBookMode() const;
    // "Choose...": the file-save dialog in single-book mode, else the
    // directory chooser; a confirmed choice becomes the destination.
    void Choose();

  protected:
    void LoadControls() override;

  private:
    std::string FirstEntry() const;
    void ChooseFile();
    void ChooseDirectory();
    addressbook::AddressBookOutcome RecordConversion(bool success);
    void EndConversion(bool success);

    eudora::EudoraCatalogue catalogue;
    AddressBookDestination choice;
    size_t reported = 0;  // files discovery has reported in this listing
    CCheckListBox* list = nullptr;
    std::unique_ptr<addressbook::AddressBookTask> conversion;  // while a conversion runs
};

}  // namespace wizard
