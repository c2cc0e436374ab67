/*
 * Turns the decoded JSON of the style answers into typed records, and a finished catalogue into
 * the tabs of the style picker. The parse functions pass a label down that names the place in the
 * answer, and the first value of a wrong type or range throws with that label, so a caller gets a
 * complete record or an exception. Nothing is kept between calls. buildStylePickerTabs works on an
 * already parsed catalogue, so it only orders and copies and does not check the values again.
 */
#include "app/workbench/assets/workbench_style_records.h"

#include "app/core/app_error.h"
#include "app/core/json_validators.h"

#include <algorithm>

namespace corvane {
namespace {

using nlohmann::json;

// The label has no trailing space, so each phrase must begin with one. Because this never returns,
// callers may use the checked value right after the test without an else branch.
[[noreturn]] void fail(const QString& label, const QString& phrase) { throw WorkbenchDataException(label + phrase); }

// Names one element in an error: a base of "workbench user styles categories" and index 2 give
// "workbench user styles categories[2]".
QString indexed(const QString& label, std::size_t index) {
    return label + u'[' + QString::number(index) + u']';
}

QString keyText(std::string_view key) { return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())); }

// Only the blank test trims. The text is returned as it came, so " Ink " passes and keeps its
// spaces.
QString requireNonBlank(const json& object, std::string_view key, const QString& label) {
    const QString value = requireStringField(object, key, label);
    if (value.trimmed().isEmpty()) fail(label, QStringLiteral(" returned blank ") + keyText(key));
    return value;
}

// Absent, null, or a blank text: none. Any other non-text fails.
std::optional<QString> optionalImageUrl(const json& object, std::string_view key, const QString& label) {
    const json& value = jsonFieldOrNull(object, key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) fail(label, QStringLiteral(" returned invalid ") + keyText(key));
    const QString text = QString::fromStdString(value.get<std::string>());
    if (text.trimmed().isEmpty()) return std::nullopt;
    return text;
}

// Absent and null fail here as well, so a missing flag is never read as false.
bool requireBool(const json& object, std::string_view key, const QString& label) {
    const json& value = jsonFieldOrNull(object, key);
    if (!value.is_boolean()) fail(label, QStringLiteral(" returned invalid boolean ") + keyText(key));
    return value.get<bool>();
}

// Zero passes, which is why sort is read with this and not with the positive check used for ids.
// Absent, null and -1 all fail.
std::int64_t requireNonNegative(const json& object, std::string_view key, const QString& label) {
    const auto number = jsonExactInt(jsonFieldOrNull(object, key));
    if (!number || *number < 0) fail(label, QStringLiteral(" returned invalid non-negative ") + keyText(key));
    return *number;
}

// Inverts wireValue by comparing the text with each status in turn, so the two directions cannot
// drift apart in spelling. A new status must be added to this list too, or its text is refused.
// The comparison is case-sensitive: "queued" matches and "Queued" gives none.
std::optional<WorkbenchStyleTaskStatus> statusFromWire(const QString& text) {
    for (auto status : {WorkbenchStyleTaskStatus::none, WorkbenchStyleTaskStatus::queued,
                        WorkbenchStyleTaskStatus::running, WorkbenchStyleTaskStatus::succeeded,
                        WorkbenchStyleTaskStatus::failed}) {
        if (wireValue(status) == text) return status;
    }
    return std::nullopt;
}

// Needed even though readCategories has already looked at the kind: the other two shapes call the
// parsers directly, and this check stops a custom style from being read as a preset there.
void requireKind(const json& object, const char* expected, const QString& label) {
    const QString kind = requireStringField(object, "kind", label);
    if (kind != QLatin1String(expected)) fail(label, QStringLiteral(" returned unexpected kind ") + kind);
}

WorkbenchPresetStyle parsePreset(const json& object, const QString& label) {
    requireKind(object, "preset", label);
    WorkbenchPresetStyle style;
    style.styleId = requirePositiveIntField(object, "styleId", label);
    style.name = requireNonBlank(object, "name", label);
    style.prompt = requireStringField(object, "prompt", label);
    style.categoryId = requirePositiveIntField(object, "categoryId", label);
    style.referenceImageUrl = optionalImageUrl(object, "referenceImageUrl", label);
    return style;
}

WorkbenchCustomStyle parseCustom(const json& object, const QString& label) {
    requireKind(object, "custom", label);
    WorkbenchCustomStyle style;
    style.styleId = requirePositiveIntField(object, "styleId", label);
    style.name = requireNonBlank(object, "name", label);
    style.prompt = requireStringField(object, "prompt", label);
    style.referenceImageUrl = optionalImageUrl(object, "referenceImageUrl", label);
    style.generatedImageUrl = optionalImageUrl(object, "generatedImageUrl", label);
    // The status is mandatory. Absent or null throws instead of leaving the field at its default
    // of none, which is a status the server has to name itself.
    const json& status = jsonFieldOrNull(object, "taskStatus");
    if (!status.is_string()) fail(label, QStringLiteral(" returned invalid taskStatus"));
    const QString statusText = QString::fromStdString(status.get<std::string>());
    const auto parsed = statusFromWire(statusText);
    if (!parsed) fail(label, QStringLiteral(" returned unsupported taskStatus ") + statusText);
    style.taskStatus = *parsed;
    style.createdAt = requirePositiveIntField(object, "createdAt", label);
    style.updatedAt = requirePositiveIntField(object, "updatedAt", label);
    return style;
}

// Returns a copy. Callers keep it in a local, and references taken from its fields stay valid as
// long as that local lives.
json requireObject(const json& value, const QString& label) {
    return requireJsonObject(value, label + QStringLiteral(" returned invalid object"));
}

// Reads the fields that both category shapes have in common. The presets stay empty, and the
// caller fills them before storing the category.
WorkbenchStyleCategory categoryHead(const json& object, const QString& label) {
    WorkbenchStyleCategory category;
    category.categoryId = requirePositiveIntField(object, "categoryId", label);
    category.categoryName = requireNonBlank(object, "categoryName", label);
    category.isDefault = requireBool(object, "isDefault", label);
    category.sort = requireNonNegative(object, "sort", label);
    return category;
}

// "categories": each holds presets and custom styles, told apart by their kind.
void readCategories(const json& list, WorkbenchStyleCatalogue& catalogue) {
    const QString base = QStringLiteral("workbench user styles categories");
    // The caller picks the shape by the key alone, so a "categories" that is null or an object
    // ends up here and fails. It does not fall back to another shape.
    if (!list.is_array()) fail(QStringLiteral("workbench user styles"), QStringLiteral(" returned invalid list field categories"));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const QString label = indexed(base, i);
        const json object = requireObject(list[i], label);
        const json styles = requireListField(object, "styles", label);
        WorkbenchStyleCategory category = categoryHead(object, label);
        for (std::size_t j = 0; j < styles.size(); ++j) {
            const QString styleLabel = indexed(label + QStringLiteral(" styles"), j);
            const json style = requireObject(styles[j], styleLabel);
            // The kind is read first because it selects the parser, and each parser then demands
            // fields of its own.
            const json& kind = jsonFieldOrNull(style, "kind");
            if (!kind.is_string()) fail(styleLabel, QStringLiteral(" returned invalid string field kind"));
            if (kind == "preset") {
                // Presets stay with their category, while custom styles from every category go
                // into one list in the order met. If category 0 holds preset 5 and custom 9, and
                // category 1 holds custom 12, customStyles becomes 9, 12 and category 1 is stored
                // with no presets.
                category.presets.push_back(parsePreset(style, styleLabel));
            } else if (kind == "custom") {
                catalogue.customStyles.push_back(parseCustom(style, styleLabel));
            } else {
                fail(styleLabel, QStringLiteral(" returned unsupported kind ") + QString::fromStdString(kind.get<std::string>()));
            }
        }
        catalogue.categories.push_back(std::move(category));
    }
}

// Here the elements hold presets only, and one of kind "custom" fails in parsePreset. The custom
// styles of this shape come from a separate top-level list that parseWorkbenchStyleCatalogue
// reads.
void readPresetCategories(const json& list, WorkbenchStyleCatalogue& catalogue) {
    const QString base = QStringLiteral("workbench user styles presetCategories");
    if (!list.is_array()) fail(QStringLiteral("workbench user styles"), QStringLiteral(" returned invalid list field presetCategories"));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const QString label = indexed(base, i);
        const json object = requireObject(list[i], label);
        const json presets = requireListField(object, "presets", label);
        WorkbenchStyleCategory category = categoryHead(object, label);
        for (std::size_t j = 0; j < presets.size(); ++j) {
            const QString presetLabel = indexed(label + QStringLiteral(" presets"), j);
            category.presets.push_back(parsePreset(requireObject(presets[j], presetLabel), presetLabel));
        }
        catalogue.categories.push_back(std::move(category));
    }
}

// T has to be named at the call because it cannot be deduced from the arguments. A bad list is
// reported under the general label together with its key, a bad element under the longer label
// with its index.
template <typename T, typename Parse>
std::vector<T> readList(const json& data, std::string_view key, const QString& label, Parse parse) {
    std::vector<T> items;
    const json list = requireListField(data, key, QStringLiteral("workbench user styles"));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const QString itemLabel = indexed(label, i);
        items.push_back(parse(requireObject(list[i], itemLabel), itemLabel));
    }
    return items;
}

}  // namespace

QString toString(WorkbenchStyleTaskStatus status) { return QStringLiteral("WorkbenchStyleTaskStatus.") + wireValue(status); }

QString wireValue(WorkbenchStyleTaskStatus status) {
    switch (status) {
    case WorkbenchStyleTaskStatus::none: return QStringLiteral("none");
    case WorkbenchStyleTaskStatus::queued: return QStringLiteral("queued");
    case WorkbenchStyleTaskStatus::running: return QStringLiteral("running");
    case WorkbenchStyleTaskStatus::succeeded: return QStringLiteral("succeeded");
    case WorkbenchStyleTaskStatus::failed: return QStringLiteral("failed");
    }
    // Reached only by a value outside the enumerators. Without a default case in the switch, a
    // compiler can warn when a new status has no text.
    return {};
}

QString WorkbenchCustomStyle::imageUrl() const {
    // Testing for presence is enough for parsed styles: optionalImageUrl turns blank text into
    // none, so a blank generated image cannot hide the reference image.
    if (generatedImageUrl) return *generatedImageUrl;
    if (referenceImageUrl) return *referenceImageUrl;
    return {};
}

WorkbenchStyleCatalogue parseWorkbenchStyleCatalogue(const json& data) {
    const QString label = QStringLiteral("workbench user styles");
    const json object = requireObject(data, label);
    WorkbenchStyleCatalogue catalogue;
    // The presence of a key decides the shape, not its content, and "categories" wins over
    // "presetCategories". With "categories": [] the first shape is still chosen, so there are no
    // presets and the flat lists are not consulted.
    const bool hasCategories = object.contains("categories");
    const bool hasPresetCategories = !hasCategories && object.contains("presetCategories");
    if (hasCategories) readCategories(object["categories"], catalogue);
    if (hasPresetCategories) readPresetCategories(object["presetCategories"], catalogue);
    if (hasCategories || hasPresetCategories) {
        // Builds the flat list in the order the categories arrived, not by their sort value.
        // buildStylePickerTabs does its sorting on a copy of its own.
        for (const auto& category : catalogue.categories)
            catalogue.presets.insert(catalogue.presets.end(), category.presets.begin(), category.presets.end());
    } else {
        catalogue.presets = readList<WorkbenchPresetStyle>(object, "presets", QStringLiteral("workbench user styles presets"), parsePreset);
    }
    // Both other shapes must carry a top-level "customStyles" list. In the "categories" shape the
    // custom styles have already been gathered, and assigning here would replace them.
    if (!hasCategories) {
        catalogue.customStyles = readList<WorkbenchCustomStyle>(
            object, "customStyles", QStringLiteral("workbench user styles customStyles"), parseCustom);
    }

    const QString limitLabel = QStringLiteral("workbench user styles limit");
    const json limit = requireObjectField(object, "limit", label);
    catalogue.limit.max = requirePositiveIntField(limit, "max", limitLabel);
    catalogue.limit.used = readNonNegativeIntField(limit, "used", limitLabel);

    const json models = requireListField(object, "imageModelOptions", label);
    for (std::size_t i = 0; i < models.size(); ++i) {
        const QString modelLabel = indexed(QStringLiteral("workbench user styles imageModelOptions"), i);
        const json model = requireObject(models[i], modelLabel);
        catalogue.imageModelOptions.push_back({.imageModelId = requirePositiveIntField(model, "imageModelId", modelLabel),
                                               .name = requireNonBlank(model, "name", modelLabel),
                                               .isDefault = requireBool(model, "isDefault", modelLabel)});
    }
    // A list with models must mark exactly one as default: flags true, false pass, while true,
    // true (2) and false, false (0) throw. An empty list is accepted and has no default.
    const auto defaults = std::count_if(catalogue.imageModelOptions.begin(), catalogue.imageModelOptions.end(),
                                        [](const auto& option) { return option.isDefault; });
    if (!catalogue.imageModelOptions.empty() && defaults != 1)
        throw WorkbenchDataException(QStringLiteral("workbench user styles returned an invalid default image model list"));
    return catalogue;
}

WorkbenchStyleCreateResult parseWorkbenchStyleCreateResult(const json& data) {
    const QString label = QStringLiteral("workbench user style create");
    const json object = requireObject(data, label);
    WorkbenchStyleCreateResult result;
    result.style = parseCustom(requireObjectField(object, "style", label), label + QStringLiteral(" style"));
    // Absent and null both mean that no task was started. The key is tested first because reading
    // a missing key from a const json object with [] is undefined.
    if (object.contains("referenceTask") && !object["referenceTask"].is_null()) {
        const QString taskLabel = label + QStringLiteral(" referenceTask");
        const json task = requireObjectField(object, "referenceTask", label);
        const QString type = requireStringField(task, "taskType", taskLabel);
        if (type != QLatin1String("style_reference_generation"))
            fail(taskLabel, QStringLiteral(" returned unsupported reference task type ") + type);
        WorkbenchStyleReferenceTask reference;
        reference.taskId = requirePositiveIntField(task, "taskId", taskLabel);
        const QString status = requireStringField(task, "taskStatus", taskLabel);
        // Accepts fewer statuses than statusFromWire: a task reported here must still be waiting
        // or running, so "succeeded" throws although the style's own taskStatus may have that
        // value.
        if (status == QLatin1String("queued")) {
            reference.taskStatus = WorkbenchStyleTaskStatus::queued;
        } else if (status == QLatin1String("running")) {
            reference.taskStatus = WorkbenchStyleTaskStatus::running;
        } else {
            fail(taskLabel, QStringLiteral(" returned unexpected taskStatus ") + status);
        }
        reference.styleId = requirePositiveIntField(task, "styleId", taskLabel);
        result.referenceTask = reference;
    }
    return result;
}

std::int64_t parseWorkbenchStyleDeleteResult(const json& data) {
    const QString label = QStringLiteral("workbench user style delete");
    const json object = requireObject(data, label);
    // Absent, null, a non-boolean and false all count as not confirmed. The type test must come
    // first, since get<bool>() on another type throws the JSON library's own exception.
    const json& deleted = jsonFieldOrNull(object, "deleted");
    if (!deleted.is_boolean() || !deleted.get<bool>())
        throw WorkbenchDataException(QStringLiteral("workbench user style delete did not confirm deletion"));
    return requirePositiveIntField(object, "styleId", label);
}

// Yields at least one tab, even for an empty catalogue, because the custom tab is appended when no
// category supplies it. The order of the result is the order of the push_back calls; the finished
// tabs are not sorted again.
std::vector<StylePickerTab> buildStylePickerTabs(const WorkbenchStyleCatalogue& catalogue) {
    const QString customName = QString::fromUtf8(kCustomStyleTabName);
    std::vector<StylePickerEntry> customEntries;
    // The custom entries are built once, ahead of the tabs, since either a category or the
    // appended tab may show them. Their taskStatus holds the toString form, such as
    // "WorkbenchStyleTaskStatus.queued", so comparing it with the wire text "queued" fails.
    for (const auto& style : catalogue.customStyles) {
        customEntries.push_back({.styleId = style.styleId,
                                 .name = style.name,
                                 .imageUrl = style.imageUrl(),
                                 .prompt = style.prompt,
                                 .position = static_cast<int>(customEntries.size()),
                                 .taskStatus = toString(style.taskStatus),
                                 .isCustom = true});
    }
    // The size is read before the entry is added, so positions run 0, 1, 2 and start again in
    // every tab. taskStatus and isCustom keep their defaults, which marks the entry as a preset.
    auto presetEntries = [](const std::vector<WorkbenchPresetStyle>& presets) {
        std::vector<StylePickerEntry> entries;
        for (const auto& preset : presets) {
            entries.push_back({.styleId = preset.styleId,
                               .name = preset.name,
                               .imageUrl = preset.referenceImageUrl.value_or(QString()),
                               .prompt = preset.prompt,
                               .position = static_cast<int>(entries.size())});
        }
        return entries;
    };

    std::vector<StylePickerTab> tabs;
    bool customTabSeen = false;
    // Only the flat shape gets here, with presets but no categories. All presets share one tab,
    // whose id is borrowed from the first preset, whatever category ids the others have.
    if (catalogue.categories.empty() && !catalogue.presets.empty()) {
        tabs.push_back({.id = catalogue.presets.front().categoryId,
                        .name = QString::fromUtf8(kCommonStyleTabName),
                        .sort = 1,
                        .isDefault = true,
                        .entries = presetEntries(catalogue.presets)});
    }
    // Sorts a copy, as the catalogue is const. Lower sort comes first and equal sorts go by id:
    // (sort 2, id 7), (sort 1, id 9), (sort 2, id 3) become ids 9, 3, 7.
    auto categories = catalogue.categories;
    std::stable_sort(categories.begin(), categories.end(), [](const auto& a, const auto& b) {
        return a.sort != b.sort ? a.sort < b.sort : a.categoryId < b.categoryId;
    });
    for (const auto& category : categories) {
        // A category counts as the custom tab only if its name matches exactly. It then shows all
        // custom styles of the catalogue, and presets of its own do not appear in that tab.
        const bool custom = category.categoryName == customName;
        customTabSeen = customTabSeen || custom;
        tabs.push_back({.id = category.categoryId,
                        .name = category.categoryName,
                        .sort = category.sort,
                        .isDefault = category.isDefault,
                        .entries = custom ? customEntries : presetEntries(category.presets)});
    }
    // Added even without custom styles. It comes last because it is appended after the sorted
    // categories; its sort of 1000 is not compared with theirs. It is the default only when there
    // is no other tab.
    if (!customTabSeen) {
        tabs.push_back({.id = 0,
                        .name = customName,
                        .sort = 1000,
                        .isDefault = catalogue.categories.empty() && catalogue.presets.empty(),
                        .entries = customEntries});
    }
    return tabs;
}

}  // namespace corvane
