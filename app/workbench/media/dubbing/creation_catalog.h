#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/workbench_voice_option.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The service's creation catalogue: its dubbing voices and its emotions, read strictly element by
// element and kept for the life of the app once a read succeeded.

namespace corvane {

class ApiClient;

struct CreationVoice final {
    std::int64_t id = 0;
    QString name;  // as received
    QString avatarUrl;
    QString gender;  // an integer on the wire becomes its decimal text
    QString age;
    QString audioUrl;
    std::int64_t sort = 0;

    bool operator==(const CreationVoice&) const = default;
    std::size_t hash() const { return hashValues(id, name, avatarUrl, gender, age, audioUrl, sort); }
};

struct CreationEmotion final {
    std::int64_t id = 0;
    QString name;
    QString prompt;
    std::int64_t sort = 0;

    bool operator==(const CreationEmotion&) const = default;
    std::size_t hash() const { return hashValues(id, name, prompt, sort); }
};

// One element of each list; the first failing check raises WorkbenchDataException with its text
// ("Voice id must be a positive integer", "Emotion prompt must be a string", ...).
CreationVoice parseCreationVoice(const nlohmann::json& element);
CreationEmotion parseCreationEmotion(const nlohmann::json& element);

// Gender 1 男, 2 女; age 1 少年 … 5 老年; other texts as they are; the two joined by "/".
VoiceOption voiceOptionOf(const CreationVoice& voice);

class CreationCatalogRemoteDataSource {
public:
    explicit CreationCatalogRemoteDataSource(std::shared_ptr<ApiClient> api);

    // GET "/api/mobile/voices" ("creation voices") and GET "/api/mobile/emotions" ("creation emotions").
    QCoro::Task<std::vector<CreationVoice>> fetchVoiceList() const;
    QCoro::Task<std::vector<CreationEmotion>> fetchEmotionList() const;

    // The envelope's data, which must be a list: else "<label> returned success without list data: <message>".
    QCoro::Task<nlohmann::json> fetchCatalogList(QString path, QString label) const;

private:
    std::shared_ptr<ApiClient> m_api;
};

// The two lists, each fetched until a fetch succeeds, then answered from the cache. Concurrent
// first fetches are not merged; the later answer is kept.
class CreationCatalog {
public:
    explicit CreationCatalog(std::shared_ptr<const CreationCatalogRemoteDataSource> source);

    // A failure raises its app error and leaves the cache empty.
    QCoro::Task<std::vector<CreationVoice>> fetchVoices();
    QCoro::Task<std::vector<CreationEmotion>> fetchEmotions();

    struct Caches;

private:
    std::shared_ptr<const CreationCatalogRemoteDataSource> m_source;
    std::shared_ptr<Caches> m_caches;
};

// Every voice of the catalogue as a VoiceOption; the emotions as they are.
QCoro::Task<std::vector<VoiceOption>> loadVoiceOptions(std::shared_ptr<CreationCatalog> catalog);
QCoro::Task<std::vector<CreationEmotion>> loadEmotions(std::shared_ptr<CreationCatalog> catalog);

extern const platform::Provider<const CreationCatalogRemoteDataSource> creationCatalogRemoteDataSourceProvider;
extern const platform::Provider<CreationCatalog> creationCatalogProvider;

// Binds the steps' voice hook to the catalogue; the root scope installs it.
platform::ProviderOverride voiceOptionsFromCreationCatalog();

}  // namespace corvane
