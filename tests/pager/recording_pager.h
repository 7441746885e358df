#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api/zalk_pager.h"
#include "net/keys/key_data.h"
#include "pager/engine/pager_engine.h"
#include "support/stand_in_hub.h"
#include "utils/bytes/digests.h"

namespace orvak::test {

/// A pager front end that writes down what it is told, and keeps the questions for the test to answer.
class RecordingPager : public ZalkPager {
public:
    struct Question {
        std::string text;
        ClassyCallback* callback;
    };

    void HubSessionEnded_PIO() override { log.push_back("session ended"); }
    void HubNews_PIO(std::string_view news, bool) override { log.push_back("news " + std::string(news)); }
    void Prompt_PIO(std::string_view text, std::string_view, std::span<const std::string>, std::string_view,
                    ClassyCallback* callback) override {
        prompts.push_back({std::string(text), callback});
    }
    void Query_PIO(std::string_view, std::string_view, std::string_view, uint8_t, ClassyCallback*) override {}
    void QueryList_PIO(std::string_view, std::string_view, std::string_view, std::span<const std::string>,
                       ClassyCallback*) override {}
    void PasswordBox_PIO(std::string_view text, std::string_view title, std::optional<std::string_view>,
                         ClassyCallback* callback) override {
        passwordBoxes.push_back({std::string(title) + ": " + std::string(text), callback});
    }
    void DebugOutput_PIO(std::string_view text) override { debug += text; }
    void Puts_PIO(std::string_view text) override { puts.emplace_back(text); }
    void ProgramPuts_PIO(std::string_view text, uint32_t link) override {
        log.push_back("program " + std::to_string(link) + " " + std::string(text));
    }
    void ScriptError_PIO(std::string_view text) override { scriptErrors.emplace_back(text); }
    void ConnectResult_PIO(std::string_view address, std::optional<std::string_view> error) override {
        log.push_back("connect result " + std::string(address) + " " + std::string(error.value_or("(none)")));
    }
    void UIAction_PIO(uint32_t, uint32_t, uint32_t, std::optional<std::string_view>) override {}
    void ShowPager_PIO(uint32_t) override { log.push_back("show pager"); }
    void InstallStarted_PIO(uint32_t id, std::string_view title, int32_t) override {
        log.push_back("install started " + std::to_string(id) + " " + std::string(title));
    }
    void DownloadProgress_PIO(uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void DownloadFinished_PIO(uint32_t id, bool ok) override {
        downloads.push_back(std::to_string(id) + (ok ? " done" : " failed"));
    }
    void InstallProgress_PIO(std::string_view hubPath, uint32_t, uint32_t, uint32_t, int8_t state) override {
        if (state >= 0) log.push_back("install " + std::string(hubPath) + " " + std::to_string(state));
    }
    void InstallFailed_PIO(std::string_view text) override { log.push_back("install failed " + std::string(text)); }
    void KeyCreated_PIO(int8_t status, std::string_view text) override {
        log.push_back("key created " + std::to_string(status) + " " + std::string(text));
    }
    void LoginResult_PIO(int8_t status, std::optional<std::string_view> text) override {
        logins.push_back(std::to_string(status) + " " + std::string(text.value_or("")));
    }
    void KeyDownloaded_PIO(int8_t status, std::string_view text) override {
        log.push_back("key downloaded " + std::to_string(status) + " " + std::string(text));
    }
    void PasswordChanged_PIO(std::string_view keyName, std::string_view password, PagerPasswordLevel level) override {
        passwordChanges.push_back(std::string(keyName) + " " + std::string(password) + " " + std::to_string(level));
    }
    void OpenUrl_PIO(std::string_view address) override { opened.push_back("url " + std::string(address)); }
    void ConnectWorld_PIO(std::string_view address, std::optional<std::string_view>) override {
        opened.push_back("world " + std::string(address));
    }
    void OpenFile_PIO(std::string_view path) override { opened.push_back("file " + std::string(path)); }
    void OpenWebPage_PIO(std::string_view address) override { opened.push_back("web " + std::string(address)); }
    void SetHostMode_PIO(bool host) override { opened.push_back(host ? "host mode" : "join mode"); }
    void ShowGameOptions_PIO(std::string_view title, std::string_view hubPath, uint32_t options) override {
        opened.push_back("options " + std::string(title) + " " + std::string(hubPath) + " " + std::to_string(options));
    }
    void RunSystemUpgrade_PIO(std::string_view folder, std::string_view) override {
        log.push_back("system upgrade " + std::string(folder));
    }
    void InstalledGamesChanged_PIO() override { ++installedChanges; }
    void LoginStateChanged_PIO(bool) override {}
    void ListsChanged_PIO() override { ++listChanges; }
    void PagerPolicy_PIO(std::string_view) override {}
    void HubMessage_PIO(std::string_view s1, std::string_view, std::string_view, int64_t) override {
        log.push_back("hub message " + std::string(s1));
    }
    void PagesSent_PIO(std::optional<std::string_view> message, uint32_t count, std::span<const std::string>,
                       uint32_t index, std::optional<std::string_view> error) override {
        pagesSent.push_back(std::string(message.value_or("(none)")) + " " + std::to_string(count) + " " +
                            std::to_string(index) + " " + std::string(error.value_or("(none)")));
    }
    void PagerStatusChanged_PIO(uint32_t value, std::string_view text) override {
        statuses.push_back(std::to_string(value) + " " + std::string(text));
    }
    void ConnectionsChanged_PIO() override { ++connectionChanges; }
    void HubInfoUpdated_PIO(std::optional<std::string_view> query, std::string_view type) override {
        log.push_back("hub info " + std::string(query.value_or("(none)")) + " " + std::string(type));
    }
    void PagerAction_PIO(uint8_t kind, const PagerChat& chat) override {
        for (const PagerChatItem& item : chat.items) {
            chats.push_back(std::to_string(kind) + " " + std::string(chat.name) + ": " + std::string(item.text));
        }
    }

    /// Answers the oldest open question.
    void Answer(std::vector<Question>& questions, std::string_view answer) {
        ASSERT_FALSE(questions.empty());
        ClassyCallback* callback = questions.front().callback;
        questions.erase(questions.begin());
        if (callback) callback->Callback(QXString(answer));
    }

    std::vector<std::string> log;
    std::vector<std::string> logins;
    std::vector<std::string> puts;
    std::vector<std::string> statuses;
    std::vector<std::string> chats;
    std::vector<std::string> pagesSent;
    std::vector<std::string> passwordChanges;
    std::vector<std::string> opened;
    std::vector<std::string> downloads;
    std::vector<std::string> scriptErrors;
    std::vector<Question> prompts;
    std::vector<Question> passwordBoxes;
    std::string debug;
    int listChanges = 0;
    int installedChanges = 0;
    int connectionChanges = 0;
};

inline HubAccount MakeAccount(std::string name, std::string password, int32_t userId) {
    HubAccount account;
    account.name = std::move(name);
    account.password = std::move(password);
    account.userId = userId;
    account.keyBlock = KeyBlockFor(account);
    return account;
}

}  // namespace orvak::test
