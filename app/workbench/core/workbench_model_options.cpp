/*
 * Loads the selectable text, image and video models with their defaults, and fits a project's
 * generation settings to them. Parsing is strict: one bad option or default rejects the whole
 * response, and each family must have at least one model. Resolving is lenient: it keeps current
 * choices that are still offered, then tries the defaults, then takes the first entry on offer.
 * List order from the server is preserved throughout, because that last fallback depends on it.
 */
#include "app/workbench/core/workbench_model_options.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/json_validators.h"

#include <algorithm>

namespace corvane {
namespace {

const QString kLabel = QStringLiteral("workbench model options");

// Decides how far parseOption reads: text models stop after the name, image models add ratios and
// qualities, and video models add durations as well.
enum class Family { text, image, video };

[[noreturn]] void fail(const QString& message) { throw WorkbenchDataException(message); }

QString keyText(std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }

// Missing, non-string and whitespace-only values all fail with the same "blank field" message;
// otherwise the trimmed text is returned.
QString requireNonBlankText(const nlohmann::json& object, std::string_view key, const QString& label) {
    const auto& value = jsonFieldOrNull(object, key);
    const QString text = value.is_string() ? QString::fromStdString(value.get_ref<const std::string&>()).trimmed() : QString();
    if (text.isEmpty()) fail(label + QStringLiteral(" returned blank field ") + keyText(key));
    return text;
}

std::vector<QString> readTexts(const nlohmann::json& option, std::string_view key, const QString& optionLabel) {
    const QString label = optionLabel + u' ' + keyText(key);
    const nlohmann::json list = requireListField(option, key, optionLabel);
    std::vector<QString> texts;
    for (const auto& entry : list) {
        const QString text =
            entry.is_string() ? QString::fromStdString(entry.get_ref<const std::string&>()).trimmed() : QString();
        if (text.isEmpty()) fail(label + QStringLiteral(" returned an invalid value"));
        // Duplicates are compared after trimming and the first position is kept, so ["16:9", "
        // 16:9 ", "1:1"] becomes ["16:9", "1:1"]. An empty list is accepted, and
        // resolveGenerationSettings then treats the model as setting no limit.
        if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
    }
    return texts;
}

std::vector<std::int64_t> readDurations(const nlohmann::json& option, const QString& optionLabel) {
    const QString label = optionLabel + QStringLiteral(" durations");
    const nlohmann::json list = requireListField(option, "durations", optionLabel);
    std::vector<std::int64_t> durations;
    for (const auto& entry : list) {
        const auto number = jsonExactInt(entry);
        if (!number || *number < 1) fail(label + QStringLiteral(" returned an invalid value"));
        if (std::find(durations.begin(), durations.end(), *number) == durations.end()) durations.push_back(*number);
    }
    // Unlike ratios and qualities, durations may not be empty, since defaultDuration has to be one
    // of them.
    if (durations.empty()) fail(label + QStringLiteral(" returned no supported value"));
    return durations;
}

WorkbenchModelOption parseOption(const nlohmann::json& element, Family family, const QString& label) {
    const nlohmann::json option = requireJsonObject(element, label + QStringLiteral(" returned invalid object field value"));
    WorkbenchModelOption parsed;
    parsed.modelId = requirePositiveIntField(option, "modelId", label);
    parsed.name = requireNonBlankText(option, "name", label);
    if (family == Family::text) return parsed;
    parsed.aspectRatios = readTexts(option, "aspectRatios", label);
    parsed.qualities = readTexts(option, "qualities", label);
    if (family == Family::image) return parsed;
    parsed.durations = readDurations(option, label);
    const auto defaultDuration = jsonExactInt(jsonFieldOrNull(option, "defaultDuration"));
    // Requiring the default to be listed lets resolveGenerationSettings fall back to it without
    // another check: durations [5, 10] with a default of 8 are refused.
    if (!defaultDuration || *defaultDuration < 1 ||
        std::find(parsed.durations.begin(), parsed.durations.end(), *defaultDuration) == parsed.durations.end())
        fail(label + QStringLiteral(" returned a defaultDuration outside durations"));
    parsed.defaultDuration = defaultDuration;
    return parsed;
}

std::vector<WorkbenchModelOption> parseFamily(const nlohmann::json& list, const char* name, Family family) {
    std::vector<WorkbenchModelOption> options;
    options.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The label carries the family and a zero-based index, so an error in the third video
        // model names "workbench model options videoModels[2]".
        const QString label = kLabel + u' ' + QLatin1String(name) + u'[' + QString::number(i) + u']';
        options.push_back(parseOption(list[i], family, label));
    }
    return options;
}

// Checks each default by itself, not against the model lists. A default id that no model has is
// accepted here, and pickOptionId passes over it later.
WorkbenchModelDefaults parseDefaults(const nlohmann::json& object) {
    const QString label = kLabel + QStringLiteral(" defaults");
    WorkbenchModelDefaults defaults;
    defaults.textModelId = requirePositiveIntField(object, "textModelId", label);
    defaults.imageModelId = requirePositiveIntField(object, "imageModelId", label);
    defaults.videoModelId = requirePositiveIntField(object, "videoModelId", label);
    defaults.videoRatio = requireNonBlankText(object, "videoRatio", label);
    defaults.videoResolution = requireNonBlankText(object, "videoResolution", label);
    defaults.videoDuration = requirePositiveIntField(object, "videoDuration", label);
    defaults.styleId = optionalPositiveIntField(object, "styleId", label);
    return defaults;
}

}  // namespace

WorkbenchModelOptions parseWorkbenchModelOptions(const nlohmann::json& data) {
    // All four members are checked for shape before any model is parsed, so a missing videoModels
    // is reported ahead of a bad entry in textModels.
    const nlohmann::json defaults = requireObjectField(data, "defaults", kLabel);
    const nlohmann::json textModels = requireListField(data, "textModels", kLabel);
    const nlohmann::json imageModels = requireListField(data, "imageModels", kLabel);
    const nlohmann::json videoModels = requireListField(data, "videoModels", kLabel);

    WorkbenchModelOptions options;
    options.textModels = parseFamily(textModels, "textModels", Family::text);
    options.imageModels = parseFamily(imageModels, "imageModels", Family::image);
    options.videoModels = parseFamily(videoModels, "videoModels", Family::video);
    // pickOptionId throws on an empty list, so an empty family is refused here, before options
    // reach it.
    if (options.textModels.empty() || options.imageModels.empty() || options.videoModels.empty())
        fail(kLabel + QStringLiteral(" returned an empty required model family"));
    options.defaults = parseDefaults(defaults);
    return options;
}

QCoro::Task<WorkbenchModelOptions> WorkbenchModelOptionsApi::load(platform::CancelToken cancel) const {
    // Working from a local copy means that nothing after the await reads this object's members.
    const auto api = m_api;
    if (!api) throw NetworkError(QStringLiteral("Workbench V2 model options API is unavailable"));
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to load V2 workbench model options"),
                                                   api->get(QLatin1String(kPath), {}, {}, std::move(cancel)));
    co_return parseWorkbenchModelOptions(parseApiEnvelope(response.body, kLabel));
}

// Tries the preferred id, then the fallback, then the first option. The result is therefore the id
// of an entry in options: with ids 3 and 5, a preferred 9 and a fallback 5 give 5, while a
// fallback of 8 gives 3.
std::int64_t pickOptionId(const std::vector<WorkbenchModelOption>& options, std::optional<std::int64_t> preferredId,
                          std::int64_t fallbackId) {
    if (options.empty()) throw StateError(QStringLiteral("No element"));
    const auto offers = [&options](std::int64_t id) {
        return std::any_of(options.begin(), options.end(), [id](const auto& option) { return option.modelId == id; });
    };
    if (preferredId && offers(*preferredId)) return *preferredId;
    if (offers(fallbackId)) return fallbackId;
    return options.front().modelId;
}

// Models are chosen first, each on its own, because the ratio, resolution and duration that can be
// kept depend on the chosen video model. Those three are then settled separately, so one may be
// replaced while the others stay.
WorkbenchProjectGenerationSettings resolveGenerationSettings(
    const WorkbenchModelOptions& options, const std::optional<WorkbenchProjectGenerationSettings>& current) {
    const WorkbenchModelDefaults& defaults = options.defaults;
    // Takes a pointer to member so that one lambda serves all three model ids; without current
    // settings it gives no preference.
    const auto preferred = [&current](std::int64_t WorkbenchProjectGenerationSettings::*field) {
        return current ? std::optional<std::int64_t>((*current).*field) : std::nullopt;
    };
    WorkbenchProjectGenerationSettings next;
    next.textModelId = pickOptionId(options.textModels, preferred(&WorkbenchProjectGenerationSettings::textModelId),
                                    defaults.textModelId);
    next.imageModelId = pickOptionId(options.imageModels, preferred(&WorkbenchProjectGenerationSettings::imageModelId),
                                     defaults.imageModelId);
    next.videoModelId = pickOptionId(options.videoModels, preferred(&WorkbenchProjectGenerationSettings::videoModelId),
                                     defaults.videoModelId);
    // The style has no list of offers to check against, so a current style is kept as it is, and
    // the result may be none if the defaults have none either.
    next.styleId = current && current->styleId ? current->styleId : defaults.styleId;

    const auto& videos = options.videoModels;
    // The search finds an entry because pickOptionId returned an id from this same list, so video
    // can be dereferenced below.
    const auto video = std::find_if(videos.begin(), videos.end(),
                                    [&next](const auto& option) { return option.modelId == next.videoModelId; });
    // pickOptionId keeps the current id exactly when it is still offered.
    const bool currentVideoOffered = current && next.videoModelId == current->videoModelId;
    // These hold the wanted values. They stay empty when the chosen model is neither the current
    // nor the default one, since values picked for another model say nothing about this one.
    std::optional<QString> ratio;
    std::optional<QString> resolution;
    std::optional<std::int64_t> duration;
    // Checked before the default model, so a user who is already on the default model keeps their
    // own values instead of having them reset.
    if (currentVideoOffered) {
        ratio = current->videoRatio;
        resolution = current->videoResolution;
        duration = current->videoDuration;
    } else if (next.videoModelId == defaults.videoModelId) {
        ratio = defaults.videoRatio;
        resolution = defaults.videoResolution;
        duration = defaults.videoDuration;
    }
    // True only for a wanted value that is present and listed exactly; an empty optional counts as
    // not kept.
    const auto kept = [](const auto& wanted, const auto& offered) {
        return wanted && std::find(offered.begin(), offered.end(), *wanted) != offered.end();
    };
    // A model that lists nothing of a kind leaves that value as it came (else the default's).
    next.videoRatio = kept(ratio, video->aspectRatios) || video->aspectRatios.empty()
                          ? ratio.value_or(defaults.videoRatio)
                          : video->aspectRatios.front();
    next.videoResolution = kept(resolution, video->qualities) || video->qualities.empty()
                               ? resolution.value_or(defaults.videoResolution)
                               : video->qualities.front();
    // A wanted duration of 8 against durations [5, 10] with a default of 10 gives 10. Ratio and
    // resolution have no default of their own per model, so they take the first listed value
    // instead.
    if (kept(duration, video->durations) || video->durations.empty()) {
        next.videoDuration = duration.value_or(defaults.videoDuration);
    } else {
        // Parsed video models carry a defaultDuration; the first duration serves options that were
        // built without one.
        next.videoDuration = video->defaultDuration.value_or(video->durations.front());
    }
    return next;
}

// Compares the whole option sets, so a change in a default or in the order of a list also asks for
// a refresh. Missing settings or missing earlier options do so without a comparison.
bool settingsNeedRefresh(const std::optional<WorkbenchProjectGenerationSettings>& current,
                         const WorkbenchModelOptions& nextOptions,
                         const std::optional<WorkbenchModelOptions>& previousOptions) {
    return !current || !previousOptions || nextOptions != *previousOptions;
}

}  // namespace corvane
