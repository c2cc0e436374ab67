/*
 * Finds the candidates offered for a mention and keeps the pages shown for the current keyword and
 * filter. A request is answered from the loaded pages, joins the running search for the same query
 * and filter, or starts a new search that replaces the pages; loadMore then extends one source's
 * page. Each search and each reset raises a generation number, and an answer that comes back under
 * an older number does not touch the pages. Loading is asynchronous, so the controller may be
 * reset or destroyed while a coroutine waits.
 */
#include "app/workbench/kit/mention_autocomplete_controller.h"

#include <QCoroSignal>
#include <QPointer>

#include <map>

namespace corvane {

// The prefix keeps the ids of the two sources apart: id 7 in the library and id 7 in the script
// are different candidates. A missing id reads as 0.
QString candidateKey(const PromptAssetCandidate& candidate) {
    if (candidate.source == PromptAssetCandidateSource::personalLibrary)
        return QStringLiteral("personalLibrary:") + QString::number(candidate.sourceAssetId.value_or(0));
    return QStringLiteral("scriptCopy:") + QString::number(candidate.assetId.value_or(0));
}

QString wireSourceOf(const std::optional<PromptAssetCandidateSource>& source) {
    if (!source) return QStringLiteral("all");
    return *source == PromptAssetCandidateSource::scriptCopy ? QStringLiteral("script_copy")
                                                             : QStringLiteral("personal_library");
}

QString wireKindOf(const std::optional<AssetLibraryAssetType>& kind) {
    return kind ? wireText(*kind) : QStringLiteral("all");
}

QString sourceName(PromptAssetCandidateSource source) {
    return source == PromptAssetCandidateSource::scriptCopy ? QStringLiteral("scriptCopy")
                                                            : QStringLiteral("personalLibrary");
}

// Appends the next page to the current one without repeating a candidate: A, B followed by a newer
// B and C gives A, newer B, C. The cursor and hasMore come from the next page, while the total
// already known is kept.
PromptAssetCandidatePage mergeCandidatePages(const PromptAssetCandidatePage& current,
                                             const PromptAssetCandidatePage& next) {
    PromptAssetCandidatePage merged{.hasMore = next.hasMore, .nextCursorId = next.nextCursorId,
                                    .total = current.total ? current.total : next.total};
    // Maps a key to its index in merged.items; the indexes stay valid because items are only
    // appended or replaced in place.
    std::map<QString, qsizetype> at;
    for (const auto* items : {&current.items, &next.items}) {
        for (const auto& item : *items) {
            const QString key = candidateKey(item);
            if (const auto found = at.find(key); found != at.end()) {
                merged.items[found->second] = item;
            } else {
                at.emplace(key, merged.items.size());
                merged.items.append(item);
            }
        }
    }
    return merged;
}

// One search's answer, shared with every caller that asks for the same query and filter while
// it runs.
struct MentionAutocompleteController::Flight {
    QString query;
    std::optional<PromptAssetFilter> filter;
    // Lets a caller that arrives after the end skip the wait, as the signal is emitted once.
    bool done = false;
    QList<PromptAssetCandidate> result;
    std::exception_ptr failure;
    std::unique_ptr<MentionCandidateFlightSignal> finished = std::make_unique<MentionCandidateFlightSignal>();
};

// Takes the flight by value, so the coroutine keeps the flight and its signal object alive even
// after the controller drops its own reference.
QCoro::Task<QList<PromptAssetCandidate>> MentionAutocompleteController::awaitFlight(std::shared_ptr<Flight> flight) {
    if (!flight->done) co_await qCoro(flight->finished.get(), &MentionCandidateFlightSignal::finished);
    if (flight->failure) std::rethrow_exception(flight->failure);
    co_return QList<PromptAssetCandidate>(flight->result);
}

MentionAutocompleteController::MentionAutocompleteController(MentionCandidateLoader loader, QObject* parent)
    : QObject(parent), m_loader(std::move(loader)) {}

MentionAutocompleteController::~MentionAutocompleteController() = default;

const PromptAssetCandidatePage& MentionAutocompleteController::page(PromptAssetCandidateSource source) const {
    return source == PromptAssetCandidateSource::personalLibrary ? m_pages.personalLibrary : m_pages.scriptCopy;
}

QList<PromptAssetCandidate> MentionAutocompleteController::items() const {
    return m_pages.scriptCopy.items + m_pages.personalLibrary.items;
}

void MentionAutocompleteController::notify() {
    if (!m_disposed) emit changed();
}

QCoro::Task<QList<PromptAssetCandidate>> MentionAutocompleteController::requestCandidates(
    QString query, std::optional<PromptAssetFilter> filter) {
    // Repeats are served from the loaded pages, including what loadMore has added to them.
    if (m_loaded && !m_flight && m_keyword == query && m_filter == filter) co_return items();
    if (m_flight && m_flight->query == query && m_flight->filter == filter) {
        // A local reference, because m_flight may be cleared or replaced during the wait. Nothing
        // of the controller is used after it.
        const auto flight = m_flight;
        auto waiting = awaitFlight(flight);
        QList<PromptAssetCandidate> shared = co_await std::move(waiting);
        co_return shared;
    }
    auto flight = std::make_shared<Flight>();
    flight->query = query;
    flight->filter = filter;
    // The flight and filter are stored before search runs, since search reads m_filter and its
    // first notification may lead a listener to ask for the same query, which then joins this
    // flight.
    m_flight = flight;
    m_filter = filter;
    auto searching = search(std::move(query), std::move(flight));
    QList<PromptAssetCandidate> found = co_await std::move(searching);
    co_return found;
}

QCoro::Task<QList<PromptAssetCandidate>> MentionAutocompleteController::search(QString keyword,
                                                                               std::shared_ptr<Flight> flight) {
    QPointer self(this);
    // Makes this the current search; answers to earlier searches and page loads no longer match.
    const std::int64_t generation = ++m_generation;
    m_keyword = keyword;
    m_loaded = false;
    notify();
    QList<PromptAssetCandidate> result;
    std::exception_ptr failure;
    if (keyword.size() > kMentionKeywordLimit) {
        // Longer than the service takes: nothing is asked and the pages shown stay as they are.
        m_loaded = true;
    } else {
        MentionCandidateRequest request{.source = m_filter ? m_filter->source : std::nullopt,
                                        .kind = m_filter ? m_filter->kind : std::nullopt,
                                        .keyword = keyword};
        // A copy in the coroutine's frame, so the callable outlives the controller if that is
        // destroyed during the wait.
        const MentionCandidateLoader loader = m_loader;
        try {
            auto loading = loader(std::move(request));
            PromptAssetCandidatePages pages = co_await std::move(loading);
            // With "a" running as generation 1 and "ab" started as 2, the answer for "a" fails
            // this test: the pages stay untouched and its callers get an empty list. The self test
            // must come first, as the members are gone once the controller is.
            if (self && !m_disposed && m_generation == generation && m_keyword == keyword) {
                m_pages = std::move(pages);
                m_loaded = true;
                notify();
                result = items();
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // The outcome is written in full before the signal, because waiting callers read it as soon as
    // they resume.
    flight->done = true;
    flight->result = result;
    flight->failure = failure;
    // A newer search may have put its own flight here, which must stay.
    if (self && m_flight == flight) m_flight.reset();
    emit flight->finished->finished();
    if (self && !failure) notify();
    // The caller that started the search gets the same exception as those that joined it. m_loaded
    // is still false then, so the same query is asked again next time.
    if (failure) std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<void> MentionAutocompleteController::loadMore(PromptAssetCandidateSource source) {
    QPointer self(this);
    const PromptAssetCandidatePage current = page(source);
    // One load at a time for each source, so a repeated call does not fetch the same cursor twice.
    if (!current.hasMore || m_loadingSources.contains(int(source))) co_return;
    m_loadingSources.insert(int(source));
    // Read without raising it: loading a further page leaves a search valid, but a search started
    // meanwhile makes this page stale.
    const std::int64_t generation = m_generation;
    notify();
    MentionCandidateRequest request{.source = m_filter ? m_filter->source : std::optional(source),
                                    .kind = m_filter ? m_filter->kind : std::nullopt,
                                    .keyword = m_keyword,
                                    .cursor = current.nextCursorId};
    const MentionCandidateLoader loader = m_loader;
    try {
        auto loading = loader(std::move(request));
        PromptAssetCandidatePages pages = co_await std::move(loading);
        if (self && !m_disposed && m_generation == generation) {
            auto& stored = source == PromptAssetCandidateSource::personalLibrary ? m_pages.personalLibrary
                                                                                 : m_pages.scriptCopy;
            // Merges into the page as it is now, not into the copy taken before the wait.
            stored = mergeCandidatePages(page(source),
                                         source == PromptAssetCandidateSource::personalLibrary ? pages.personalLibrary
                                                                                               : pages.scriptCopy);
            notify();
        }
    } catch (...) {
        // A page that fails to load only ends its loading row; the list stays as it was.
    }
    if (!self) co_return;
    // Runs after success and failure alike, so the source can be loaded again.
    m_loadingSources.remove(int(source));
    notify();
}

void MentionAutocompleteController::reset() {
    // Makes running searches and page loads stale, so their answers cannot refill the pages
    // emptied below. Callers already waiting hold their own reference to the flight and still get
    // an answer.
    ++m_generation;
    m_loaded = false;
    m_keyword.clear();
    m_filter.reset();
    m_flight.reset();
    m_pages = PromptAssetCandidatePages::empty();
    m_loadingSources.clear();
    notify();
}

void MentionAutocompleteController::dispose() {
    // Stops further change signals and makes answers still under way be dropped; the pages
    // themselves are kept.
    m_disposed = true;
    disconnect(this, &MentionAutocompleteController::changed, nullptr, nullptr);
}

}  // namespace corvane
