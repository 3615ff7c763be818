// A one-line edit.
#pragma once

#include <functional>
#include <string>

#include "ui/control.h"

namespace ncferry::ui {

class EditPeer : public ControlPeer {
  public:
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    virtual void SetPlaceholder(const std::string& text) = 0;
    virtual void SelectAll() = 0;
};

class Edit final : public Control {
  public:
    Edit(Form& form, std::string name);

    // What the edit shows, as typed: read from the toolkit, since a person changes it.
    std::string Text() const;
    // From code: runs no OnChange.
    void SetText(const std::string& text);
    void SetReadOnly(bool readOnly);
    void SetPlaceholder(const std::string& text);
    void SelectAll();

    // A person changed the text (typed, pasted, deleted).
    std::function<void()> OnChange;
    // From the backend.
    void PersonChanged();

  private:
    EditPeer& peer() const { return static_cast<EditPeer&>(Peer()); }
};

}  // namespace ncferry::ui
