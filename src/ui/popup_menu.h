// A popup menu of items and separators; a list view opens it at a person's right click.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/types.h"

namespace ncferry::ui {

class Control;
class PopupMenu;

struct MenuItem {
    std::string caption;  // empty for a separator
    bool separator = false;
    bool enabled = true;
    std::function<void()> OnClick;
};

class PopupMenuPeer {
  public:
    virtual ~PopupMenuPeer() = default;
    virtual void SetItems(const std::vector<const MenuItem*>& items) = 0;
    // Shows the menu at a point of the control's area and returns at once; a choice comes
    // back through PopupMenu::PersonChose.
    virtual void Popup(Control& over, Point at) = 0;
};

class PopupMenu {
  public:
    explicit PopupMenu(std::string name);
    ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    const std::string& Name() const { return name_; }
    // Items stay where they are for the menu's life.
    MenuItem& Add(const std::string& caption);
    MenuItem& AddSeparator();
    const std::vector<std::unique_ptr<MenuItem>>& Items() const { return items_; }

    void Popup(Control& over, Point at);
    // From the backend: a person chose the item at this index (separators count).
    void PersonChose(int index);

    void Attach(std::unique_ptr<PopupMenuPeer> peer);
    PopupMenuPeer& Peer() const { return *peer_; }

  private:
    void Refresh();

    std::string name_;
    std::vector<std::unique_ptr<MenuItem>> items_;
    std::unique_ptr<PopupMenuPeer> peer_;
};

}  // namespace ncferry::ui
