// An editable combo box: a list of items and a text that may name one of them or hold typed
// text. Its change event comes from a person only: setting the text or the item from code
// runs no handler.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"

namespace ncferry::ui {

class ComboBoxPeer : public ControlPeer {
  public:
    virtual void SetItems(const std::vector<std::string>& items) = 0;
    // The box's text as shown (typed or chosen).
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    // The item shown in the box's text, chosen from code; -1 for none.
    virtual void SetItemIndex(int index) = 0;
    virtual void SetEditable(bool editable) = 0;
};

class ComboBox final : public Control {
  public:
    ComboBox(Form& form, std::string name);

    const std::vector<std::string>& Items() const { return items_; }
    // Replaces the items; the box's text stays as it was.
    void SetItems(const std::vector<std::string>& items);
    void AddItems(const std::vector<std::string>& items);

    std::string Text() const;
    void SetText(const std::string& text);
    // The item the box's text names, or -1 when the text names none (typed text).
    int ItemIndex() const;
    void SetItemIndex(int index);
    void SetEditable(bool editable);

    // Every edit by a person and every choice from the list.
    std::function<void()> OnChange;
    // From the backend: a person typed into the box or chose an item.
    void PersonChanged();

  private:
    ComboBoxPeer& peer() const { return static_cast<ComboBoxPeer&>(Peer()); }

    std::vector<std::string> items_;
};

}  // namespace ncferry::ui
