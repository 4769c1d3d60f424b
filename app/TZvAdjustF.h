#pragma once
// The constant adjust dialog: a small stay-on-top tool window that steps one model constant
// up and down, flips its sign, sets it near zero or takes a typed value, while the model
// runs. Every change goes through the constant's own recorded operations (so it can be
// undone) and the bench shows its new value in every constants grid and in this dialog.

#include "core/ZvConst.h"
#include "core/ZvConstForms.h"
#include "platform/Controls.h"
#include "platform/Form.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TZvAdjustF {
public:
    static constexpr int DesignLeft = 205;
    static constexpr int DesignTop = 120;
    static constexpr int DesignClientWidth = 118;
    static constexpr int DesignClientHeight = 62;
    static constexpr char EnterKey = 13;

    explicit TZvAdjustF(platform::Form* owner);
    TZvAdjustF(const TZvAdjustF&) = delete;
    TZvAdjustF& operator=(const TZvAdjustF&) = delete;

    // True when the key was consumed (Enter); other keys are left to the edit.
    bool EValueKeyPress(char key);
    void EValueExit();
    void BChgSignClick();
    void BBDownClick();
    void BBNudgeDownClick();
    void BBDinkyNudgeDownClick();
    void BBDinkyNudgeUpClick();
    void BBNudgeUpClick();
    void BBUpClick();
    void LUnitsDblClick();
    void BBOKClick();
    void BBCancelClick();
    // The window's close box.
    void FormClose();
    // The dialog came to the front.
    void FormActivate();
    void UpdateButtons();

    // The coarse and medium steps are drawn bold, the fine steps in normal weight.
    bool IsBold(const platform::Button& b) const;

    platform::Form Window;
    platform::Form* Owner;

    platform::Edit EValue;
    platform::Button BChgSign;
    platform::Button BBDown;
    platform::Button BBNudgeDown;
    platform::Button BBDinkyNudgeDown;
    platform::Button BBDinkyNudgeUp;
    platform::Button BBNudgeUp;
    platform::Button BBUp;
    platform::Button BBOK;
    platform::Button BBCancel;
    platform::Label LUnits;

    // The value text when the dialog was last activated; Cancel goes back to it.
    std::string EntryText;
    // The constants-grid row the dialog was opened from; it offsets the window's position.
    int Row = 0;
    ZvConst* Constant = nullptr;

private:
    // The pattern every step shares: the operation, then the value text everywhere.
    void Apply(void (ZvConst::*operation)());
};

// The adjust dialogs of one bench, one per constant, owned by the bench (ZvBenchTop's
// ConstForms) so none outlives the constants it adjusts.
class TZvAdjustForms : public ZvConstForms {
public:
    explicit TZvAdjustForms(platform::Form* owner) : Owner(owner) {}

    platform::Form* Open(ZvConst& c, int row) override;
    platform::Form* OpenAt(ZvConst& c, int row, int left, int top) override;
    platform::Form* Find(const ZvConst& c) const override;
    void ShowValueText(const ZvConst& c) override;
    void HideAll() override;

    TZvAdjustF* DialogOf(const ZvConst& c) const;
    int Count() const { return static_cast<int>(Dialogs.size()); }

    // Told once about every dialog created, so a toolkit can give it a window.
    std::function<void(TZvAdjustF&)> Created;

private:
    // Null when the dialog cannot be created.
    TZvAdjustF* Prepare(ZvConst& c, int row);
    static void Show(TZvAdjustF& dialog);

    platform::Form* Owner;
    std::vector<std::unique_ptr<TZvAdjustF>> Dialogs;
};
