#pragma once

#include "app/workbench/kit/prompt_asset_candidate.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// The candidates of an @-mention list: one search at a time per query and filter, paged per
// source, and every result that a newer search overtook dropped.

namespace corvane {

struct PromptAssetFilter final {
    std::optional<PromptAssetCandidateSource> source;
    std::optional<AssetLibraryAssetType> kind;

    bool operator==(const PromptAssetFilter&) const = default;
};

inline constexpr int kMentionCandidatePageSize = 20;
inline constexpr int kMentionKeywordLimit = 32;

struct MentionCandidateRequest final {
    std::int64_t projectId = 0;
    std::int64_t scriptCopyId = 0;
    std::optional<PromptAssetCandidateSource> source;
    std::optional<AssetLibraryAssetType> kind;
    QString keyword;
    int pageSize = kMentionCandidatePageSize;
    std::int64_t cursor = 0;

    bool operator==(const MentionCandidateRequest&) const = default;
};

// The wire values of a request: "all", "script_copy" or "personal_library"; "all", "person",
// "scene" or "prop".
QString wireSourceOf(const std::optional<PromptAssetCandidateSource>& source);
QString wireKindOf(const std::optional<AssetLibraryAssetType>& kind);
QString sourceName(PromptAssetCandidateSource source);  // "scriptCopy", "personalLibrary"

// Both pages of one answer; the request's ids are the editor's (the loader adds its own).
using MentionCandidateLoader = std::function<QCoro::Task<PromptAssetCandidatePages>(MentionCandidateRequest)>;

// A repeated key replaces the earlier item in place, new keys are appended; the next page's
// has-more and cursor, the current page's total unless it has none.
PromptAssetCandidatePage mergeCandidatePages(const PromptAssetCandidatePage& current,
                                             const PromptAssetCandidatePage& next);

// Tells the callers that share a search that its answer is there.
class MentionCandidateFlightSignal : public QObject {
    Q_OBJECT

signals:
    void finished();
};

class MentionAutocompleteController : public QObject {
    Q_OBJECT

public:
    explicit MentionAutocompleteController(MentionCandidateLoader loader, QObject* parent = nullptr);
    ~MentionAutocompleteController() override;

    // The current items at once when they belong to this query and filter; the running search's
    // answer when one for the same query and filter is in flight; else a new search. Script copy
    // items come first. A loader failure fails the answer; an overtaken search answers nothing.
    QCoro::Task<QList<PromptAssetCandidate>> requestCandidates(QString query, std::optional<PromptAssetFilter> filter);
    // The next page of one source, merged into its page; one load per source at a time, dropped
    // when a search started meanwhile, and a failure only ends the loading.
    QCoro::Task<void> loadMore(PromptAssetCandidateSource source);
    void reset();
    void dispose();

    bool isLoaded() const { return m_loaded; }
    bool isDisposed() const { return m_disposed; }
    bool isSearching() const { return static_cast<bool>(m_flight); }
    bool isLoadingMore(PromptAssetCandidateSource source) const { return m_loadingSources.contains(int(source)); }
    std::int64_t requestGeneration() const { return m_generation; }
    QString keyword() const { return m_keyword; }
    const std::optional<PromptAssetFilter>& filter() const { return m_filter; }
    const PromptAssetCandidatePage& page(PromptAssetCandidateSource source) const;
    const PromptAssetCandidatePages& pages() const { return m_pages; }
    QList<PromptAssetCandidate> items() const;

signals:
    void changed();

private:
    struct Flight;

    static QCoro::Task<QList<PromptAssetCandidate>> awaitFlight(std::shared_ptr<Flight> flight);
    QCoro::Task<QList<PromptAssetCandidate>> search(QString keyword, std::shared_ptr<Flight> flight);
    void notify();

    MentionCandidateLoader m_loader;
    std::int64_t m_generation = 0;
    bool m_loaded = false;
    bool m_disposed = false;
    QString m_keyword;
    std::optional<PromptAssetFilter> m_filter;
    PromptAssetCandidatePages m_pages;
    std::shared_ptr<Flight> m_flight;
    QSet<int> m_loadingSources;
};

}  // namespace corvane
