/*
 * Loads the lists of voices and emotions over the API, checks them element by element and keeps
 * them in memory. A call on the catalogue goes through fetchCached(): a filled slot answers
 * directly, otherwise the data source fetches the JSON list and the parse functions turn each
 * element into a struct or throw. Voices can then be mapped to display options. The providers at
 * the end wire source and catalogue together, and the override feeds the voices to the workbench.
 * Coroutines hold shared pointers of their own, so that an owner may go while a request runs.
 */
#include "app/workbench/media/dubbing/creation_catalog.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/app_result.h"
#include "app/core/json_validators.h"
#include "app/workbench/core/workbench_providers.h"

#include <map>

namespace corvane {
namespace {

using nlohmann::json;

// The rule brings its own leading space: "Voice", "gender" and " must be a string or integer" give
// "Voice gender must be a string or integer".
QString fieldText(const char* label, const char* key, const char* rule) {
    return QLatin1String(label) + QLatin1Char(' ') + QLatin1String(key) + QLatin1String(rule);
}

std::int64_t positiveId(const json& element, const char* label) {
    const auto id = jsonExactInt(jsonFieldOrNull(element, "id"));
    // Zero is refused as well as negative and non-integer values.
    if (!id || *id < 1) throw WorkbenchDataException(QLatin1String(label) + QStringLiteral(" id must be a positive integer"));
    return *id;
}

QString text(const json& element, const char* label, const char* key) {
    const auto& value = jsonFieldOrNull(element, key);
    // A JSON null fails here too; there is no default text.
    if (!value.is_string()) throw WorkbenchDataException(fieldText(label, key, " must be a string"));
    return QString::fromStdString(value.get<std::string>());
}

QString name(const json& element, const char* label) {
    QString value = text(element, label, "name");
    // Trimming serves the check alone: a name of blanks is refused, but " A " is returned with its
    // blanks.
    if (value.trimmed().isEmpty()) throw WorkbenchDataException(fieldText(label, "name", " must not be empty"));
    return value;
}

// Both 1 and "1" come out as "1", so voiceOptionOf() can look up either form in one table. The
// error text names Voice because gender and age of a voice are the fields read this way.
QString textOrInteger(const json& element, const char* key) {
    const auto& value = jsonFieldOrNull(element, key);
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (const auto number = jsonExactInt(value)) return QString::number(*number);
    throw WorkbenchDataException(fieldText("Voice", key, " must be a string or integer"));
}

std::int64_t sortOf(const json& element, const char* label) {
    const auto sort = jsonExactInt(jsonFieldOrNull(element, "sort"));
    // Unlike an id, a sort value may be 0.
    if (!sort || *sort < 0) throw WorkbenchDataException(fieldText(label, "sort", " must be a non-negative integer"));
    return *sort;
}

void requireObject(const json& element, const char* label) {
    if (!element.is_object()) throw WorkbenchDataException(QLatin1String(label) + QStringLiteral(" must be an object"));
}

// A value without a label passes through unchanged, so an unknown code is shown as received.
QString labelled(const QString& value, const std::map<QString, QString>& labels) {
    const auto found = labels.find(value);
    return found == labels.end() ? value : found->second;
}

}  // namespace

CreationVoice parseCreationVoice(const json& element) {
    constexpr const char* label = "Voice";
    // Checked before any field is read, so a non-object is reported as such and not as a bad id.
    // The order of the reads below decides which error is raised when several fields are wrong.
    requireObject(element, label);
    CreationVoice voice;
    voice.id = positiveId(element, label);
    voice.name = name(element, label);
    voice.avatarUrl = text(element, label, "avatar_url");
    voice.gender = textOrInteger(element, "gender");
    voice.age = textOrInteger(element, "age");
    voice.audioUrl = text(element, label, "audio_url");
    voice.sort = sortOf(element, label);
    return voice;
}

CreationEmotion parseCreationEmotion(const json& element) {
    constexpr const char* label = "Emotion";
    requireObject(element, label);
    CreationEmotion emotion;
    emotion.id = positiveId(element, label);
    emotion.name = name(element, label);
    emotion.prompt = text(element, label, "prompt");
    emotion.sort = sortOf(element, label);
    return emotion;
}

// Gender "1" and age "2" give "男/青年". An empty part is left out together with its slash, so an
// empty gender gives "青年", and two empty parts give an empty description.
VoiceOption voiceOptionOf(const CreationVoice& voice) {
    static const std::map<QString, QString> genders{{QStringLiteral("1"), QStringLiteral("男")},
                                                     {QStringLiteral("2"), QStringLiteral("女")}};
    static const std::map<QString, QString> ages{
        {QStringLiteral("1"), QStringLiteral("少年")}, {QStringLiteral("2"), QStringLiteral("青年")},
        {QStringLiteral("3"), QStringLiteral("成年")}, {QStringLiteral("4"), QStringLiteral("中年")},
        {QStringLiteral("5"), QStringLiteral("老年")}};
    QStringList parts;
    for (const QString& part : {labelled(voice.gender, genders), labelled(voice.age, ages)})
        if (!part.isEmpty()) parts << part;
    return {.id = QString::number(voice.id),
            .name = voice.name,
            .description = parts.join(QLatin1Char('/')),
            .avatarUrl = voice.avatarUrl,
            .audioUrl = voice.audioUrl};
}

CreationCatalogRemoteDataSource::CreationCatalogRemoteDataSource(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {}

// Path and label are taken by value because a coroutine keeps its parameters in its frame;
// references could dangle after the first suspension.
QCoro::Task<json> CreationCatalogRemoteDataSource::fetchCatalogList(QString path, QString label) const {
    // This copy keeps the client alive during the request even if the data source is destroyed.
    const auto api = m_api;
    auto request = api->get(path);
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to fetch ") + label, std::move(request));
    const ApiEnvelope envelope = checkApiEnvelope(response, label);
    const json& data = jsonFieldOrNull(response.body, "data");
    if (!data.is_array())
        throw WorkbenchDataException(label + QStringLiteral(" returned success without list data: ") + envelope.message);
    // data refers into response, which ends with this coroutine, so the list is copied out.
    co_return json(data);
}

QCoro::Task<std::vector<CreationVoice>> CreationCatalogRemoteDataSource::fetchVoiceList() const {
    auto fetching = fetchCatalogList(QStringLiteral("/api/mobile/voices"), QStringLiteral("creation voices"));
    const json list = co_await std::move(fetching);
    std::vector<CreationVoice> voices;
    // One bad element throws and fails the whole list. The order of the response is kept; sort is
    // stored but not applied here.
    for (const auto& element : list) voices.push_back(parseCreationVoice(element));
    co_return voices;
}

QCoro::Task<std::vector<CreationEmotion>> CreationCatalogRemoteDataSource::fetchEmotionList() const {
    auto fetching = fetchCatalogList(QStringLiteral("/api/mobile/emotions"), QStringLiteral("creation emotions"));
    const json list = co_await std::move(fetching);
    std::vector<CreationEmotion> emotions;
    for (const auto& element : list) emotions.push_back(parseCreationEmotion(element));
    co_return emotions;
}

// An empty optional means no read has succeeded yet. An empty vector is a valid result and counts
// as cached.
struct CreationCatalog::Caches {
    std::optional<std::vector<CreationVoice>> voices;
    std::optional<std::vector<CreationEmotion>> emotions;
};

CreationCatalog::CreationCatalog(std::shared_ptr<const CreationCatalogRemoteDataSource> source)
    : m_source(std::move(source)), m_caches(std::make_shared<Caches>()) {}

namespace {

// The list of the slot once a read succeeded; else one guarded read, kept on success. The caches
// are held by the frame, not by the catalogue: the app may drop the catalogue while a read runs.
template <typename T, typename Read>
QCoro::Task<std::vector<T>> fetchCached(std::shared_ptr<CreationCatalog::Caches> caches,
                                        std::optional<std::vector<T>> CreationCatalog::Caches::*slot, Read read,
                                        QString tag) {
    // The caller gets a copy, so changing it does not affect the cache.
    if ((*caches).*slot) co_return std::vector<T>(*((*caches).*slot));
    auto reading = runGuardedRepositoryCall(std::move(read), std::move(tag));
    // If the read throws, the exception leaves from here before the slot is assigned, and the next
    // call reads again.
    std::vector<T> list = co_await std::move(reading);
    (*caches).*slot = list;
    co_return list;
}

}  // namespace

// Not a coroutine itself: it passes the task of fetchCached() on. The lambda captures a copy of
// m_source instead of this, so the read does not depend on the catalogue staying alive. The member
// pointer selects the slot, which lets one template serve both lists.
QCoro::Task<std::vector<CreationVoice>> CreationCatalog::fetchVoices() {
    const auto source = m_source;
    return fetchCached(m_caches, &Caches::voices, [source] { return source->fetchVoiceList(); },
                       QStringLiteral("CreationCatalog.fetchVoices"));
}

QCoro::Task<std::vector<CreationEmotion>> CreationCatalog::fetchEmotions() {
    const auto source = m_source;
    return fetchCached(m_caches, &Caches::emotions, [source] { return source->fetchEmotionList(); },
                       QStringLiteral("CreationCatalog.fetchEmotions"));
}

// Taking the shared pointer by value keeps the catalogue alive until the voices have arrived. The
// options are built anew on each call, while the voices behind them may come from the cache.
QCoro::Task<std::vector<VoiceOption>> loadVoiceOptions(std::shared_ptr<CreationCatalog> catalog) {
    auto fetching = catalog->fetchVoices();
    const std::vector<CreationVoice> voices = co_await std::move(fetching);
    std::vector<VoiceOption> options;
    options.reserve(voices.size());
    for (const auto& voice : voices) options.push_back(voiceOptionOf(voice));
    co_return options;
}

QCoro::Task<std::vector<CreationEmotion>> loadEmotions(std::shared_ptr<CreationCatalog> catalog) {
    auto fetching = catalog->fetchEmotions();
    std::vector<CreationEmotion> emotions = co_await std::move(fetching);
    co_return emotions;
}

const platform::Provider<const CreationCatalogRemoteDataSource> creationCatalogRemoteDataSourceProvider{
    QStringLiteral("creationCatalogRemoteDataSource"), [](platform::ProviderRef& ref) {
        return std::make_shared<const CreationCatalogRemoteDataSource>(ref.watch(workbenchV2ApiHandleProvider)->client);
    }};

const platform::Provider<CreationCatalog> creationCatalogProvider{
    QStringLiteral("creationCatalog"), [](platform::ProviderRef& ref) {
        return std::make_shared<CreationCatalog>(ref.watch(creationCatalogRemoteDataSourceProvider));
    }};

platform::ProviderOverride voiceOptionsFromCreationCatalog() {
    return workbenchVoiceOptionsLoaderProvider.overrideWith([](platform::ProviderRef& ref) {
        // Held weakly, so a loader that is kept around does not extend the life of the catalogue.
        const std::weak_ptr<CreationCatalog> catalog = ref.watch(creationCatalogProvider);
        // This lambda has no co_await and is thus a plain function: StateError is thrown at the
        // call itself, not on awaiting the task. Its capture is also no longer needed once it
        // returns, because loadVoiceOptions() holds the locked pointer in its own frame. As a
        // coroutine it would depend on the lambda object outliving the read.
        return std::make_shared<const VoiceOptionsLoader>([catalog]() -> QCoro::Task<std::vector<VoiceOption>> {
            const auto alive = catalog.lock();
            if (!alive) throw StateError(QStringLiteral("The voice catalogue is gone."));
            return loadVoiceOptions(alive);
        });
    });
}

}  // namespace corvane
