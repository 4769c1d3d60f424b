#pragma once
// A host for headless tests: records the engine windows announced to it and answers ShowModal
// by running a script on the announced owner of the form, as a user at the dialog would.

#include "platform/Host.h"

#include <functional>
#include <map>
#include <string>
#include <typeindex>
#include <vector>

class ScriptedHost : public platform::Host {
public:
    ScriptedHost() : previous(platform::SetHost(this)) {}
    ~ScriptedHost() override { platform::SetHost(previous); }
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    // What a user does with a modal dialog of class T; without one the dialog closes at once.
    template <class T> void OnModal(std::function<void(T&)> script) {
        scripts[std::type_index(typeid(T))] = [script](void* owner) {
            script(*static_cast<T*>(owner));
        };
    }
    // Called for every announced window of class T.
    template <class T> void OnCreated(std::function<void(T&)> seen) {
        created[std::type_index(typeid(T))] = [seen](void* owner) {
            seen(*static_cast<T*>(owner));
        };
    }

    void FormCreated(platform::Form& form, const std::type_info& kind, void* owner) override {
        live.insert_or_assign(&form, Entry{std::type_index(kind), owner});
        if (auto c = created.find(std::type_index(kind)); c != created.end()) c->second(owner);
    }
    void FormDestroyed(platform::Form& form) override {
        live.erase(&form);
        ++Destroyed;
    }
    void ShowModal(platform::Form& form) override {
        ModalCaptions.push_back(form.Caption);
        const auto found = live.find(&form);
        if (found == live.end()) return;
        form.Show();
        if (auto s = scripts.find(found->second.Kind); s != scripts.end())
            s->second(found->second.Owner);
        // The form may have gone with its owner during the script.
        if (live.count(&form) && form.Visible) form.Hide();
    }
    bool Live(const platform::Form& form) const { return live.count(&form) != 0; }

    std::vector<std::string> ModalCaptions;
    int Destroyed = 0;

private:
    struct Entry {
        std::type_index Kind;
        void* Owner;
    };
    platform::Host* previous;
    std::map<std::type_index, std::function<void(void*)>> scripts;
    std::map<std::type_index, std::function<void(void*)>> created;
    std::map<const platform::Form*, Entry> live;
};

// A scripted host whose save dialog chooses Path (cancelled while it is empty) and records
// the pattern of every dialog it was shown with.
struct SaveDialogHost : ScriptedHost {
    std::string Path;
    std::vector<std::string> Dialogs;
    bool RunSaveDialog(platform::FileDialog& d) override {
        Dialogs.push_back(d.Pattern);
        if (Path.empty()) return false;
        d.FileName = Path;
        return true;
    }
};
