/*
 * Keeps one process-wide language code behind a mutex, picks it at start-up, and on a change
 * stores it and notifies subscribers. setLanguageStore must come before startLanguage for a stored
 * choice to be seen. The mutex is released before the store or a listener is called, so a listener
 * may itself read the language, subscribe or unsubscribe without deadlock.
 */
#include "i18n/language.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>

#include "i18n/catalogue.h"

namespace genogram::i18n {

namespace {

struct State {
    std::mutex mutex;
    std::string current = "fr";
    support::KeyValueStore* store = nullptr;
    std::map<int, std::shared_ptr<std::function<void()>>> listeners;
    int nextListener = 0;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

const std::vector<LanguageChoice>& languages() {
    static const std::vector<LanguageChoice> list = {{"fr", "Français"}, {"en", "English"}};
    return list;
}

// Must accept the same codes as catalogueFor, or a language could become current without texts.
bool hasCatalogue(std::string_view code) {
    // Known without reading the catalogue, which is read at its first text.
    return code == "fr" || code == "en" || code == "pseudo";
}

std::string chooseStartLanguage(const std::optional<std::string>& stored,
                                std::string_view systemLanguage) {
    if (stored && hasCatalogue(*stored)) {
        return *stored;
    }
    std::string prefix;
    // "EN-us" gives "en"; an empty system language gives an empty prefix, which matches nothing
    // and ends in French.
    for (std::size_t i = 0; i < systemLanguage.size() && i < 2; ++i) {
        prefix += static_cast<char>(std::tolower(static_cast<unsigned char>(systemLanguage[i])));
    }
    const auto& list = languages();
    if (std::any_of(list.begin(), list.end(), [&](const auto& l) { return l.code == prefix; })) {
        return prefix;
    }
    return "fr";
}

void setLanguageStore(support::KeyValueStore* store) {
    std::lock_guard lock(state().mutex);
    // The pointer is not owned and is used outside the lock, so the store must outlive any
    // startLanguage or setLanguage call in progress.
    state().store = store;
}

void startLanguage(std::string_view systemLanguage) {
    State& s = state();
    std::optional<std::string> stored;
    support::KeyValueStore* store = nullptr;
    {
        std::lock_guard lock(s.mutex);
        store = s.store;
    }
    if (store != nullptr) {
        stored = store->get(kLanguageKey);
    }
    const std::string chosen = chooseStartLanguage(stored, systemLanguage);
    std::lock_guard lock(s.mutex);
    s.current = chosen;
}

std::string currentLanguage() {
    std::lock_guard lock(state().mutex);
    return state().current;
}

std::string collationLanguage() {
    std::string code = currentLanguage();
    return code == "pseudo" ? "fr" : code;
}

void setLanguage(std::string_view code) {
    State& s = state();
    std::vector<std::shared_ptr<std::function<void()>>> toCall;
    support::KeyValueStore* store = nullptr;
    {
        // Test and change share one lock, so of two threads setting the same new code only one
        // notifies.
        std::lock_guard lock(s.mutex);
        if (!hasCatalogue(code) || code == s.current) {
            return;
        }
        s.current = std::string(code);
        store = s.store;
        // Sharing the pointers keeps a listener alive if it is unsubscribed while the calls run;
        // it may then still be called once. The order is that of subscription.
        for (const auto& [id, listener] : s.listeners)
            toCall.push_back(listener);
    }
    if (store != nullptr) {
        (void)store->set(kLanguageKey, code);  // a failed write changes nothing on screen
    }
    for (const auto& listener : toCall) {
        (*listener)();
    }
}

Unsubscribe subscribeLanguage(std::function<void()> listener) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const int id = s.nextListener++;
    s.listeners.emplace(id, std::make_shared<std::function<void()>>(std::move(listener)));
    // Captures only the id, which is not given out again, so a second call does nothing. Dropping
    // this function leaves the listener subscribed.
    return [id] {
        std::lock_guard lock(state().mutex);
        state().listeners.erase(id);
    };
}

}  // namespace genogram::i18n
