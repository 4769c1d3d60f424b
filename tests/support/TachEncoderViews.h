#pragma once
// "4-1 Digital PI Controller" on the main window, with one constant's adjust dialog opened
// from its row of the main scope's constants grid: the two views a constant's change must
// reach whatever made it.

#include "app/TZvAdjustF.h"
#include "app/TZvControlPanelF.h"
#include "support/RecordingSink.h"
#include "windows/scope/TZvScopeF.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

struct TachEncoderViews {
    // The row is the one whose label cell reads label; its constant is the bench's constant
    // named name.
    TachEncoderViews(const std::string& name, const std::string& label) {
        Panel.FormCreate();
        Panel.ModelCmB.UserSelect(Panel.ModelCmB.IndexOf("4-1 Digital PI Controller"));
        Model = Panel.CurrentModel();
        Scope = static_cast<TZvScopeF*>(Panel.CurrentWindows()->Scopes.front());
        Constant = Model->Bench->Consts.FindByName(name);
        const platform::StringGrid& grid = Scope->SGConsts;
        for (int r = 0; r < grid.RowCount && Row < 0; ++r)
            if (grid.Cell(0, r) == label) Row = r;
        if (!Constant || Row < 0) {
            ADD_FAILURE() << "no grid row \"" << label << "\" for constant \"" << name << "\"";
            return;
        }
        Scope->SGConsts.OnDoubleClick(1, Row);
        Dialog = static_cast<TZvAdjustForms&>(*Model->Bench->ConstForms).DialogOf(*Constant);
        if (!Dialog) ADD_FAILURE() << "no adjust dialog for \"" << name << "\"";
    }

    bool Ready() const { return Constant && Row >= 0 && Dialog; }
    const std::string& Cell() const { return Scope->SGConsts.Cell(1, Row); }
    // Types into the row's value cell and presses Enter there.
    void EnterInGrid(const std::string& text) {
        Scope->SGConsts.UserEdit(1, Row, text);
        Scope->SGConsts.SetCurrent(1, Row);
        Scope->SGConsts.UserEnter();
    }
    void TypeInDialog(const std::string& text) {
        Dialog->EValue.UserType(text);
        Dialog->EValue.UserEnter();
    }
    void Load(const std::string& records) {
        std::istringstream file(records);
        Panel.ReadRecords(file, false);
    }

    RecordingSink Sink;
    TZvControlPanelF Panel;
    ZvModel* Model = nullptr;
    TZvScopeF* Scope = nullptr;
    ZvConst* Constant = nullptr;
    int Row = -1;
    TZvAdjustF* Dialog = nullptr;
};
