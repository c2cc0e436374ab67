#pragma once

#include "app/workbench/assets/library/personal_asset_records.h"
#include "platform/cancel_token.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class ApiClient;

// A running watch of personal assets; destroying it stops the watch.
class PersonalAssetWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

// The one way to read and change the user's personal assets. It keeps the assets it has seen,
// reconciled by their source revision (an older revision never replaces a newer one; an upsert
// wins at an equal revision, a page merged from a list does not), remembers deletions so a late
// page cannot bring an asset back, and tells its listeners of every change through its signals.
// Argument faults are raised as ArgumentError before anything is sent; other failures arrive as
// the result guard's app errors. Build it with std::make_shared: operations keep it alive.
class AssetLibraryRepository : public QObject, public std::enable_shared_from_this<AssetLibraryRepository> {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;

    explicit AssetLibraryRepository(std::shared_ptr<ApiClient> api);
    ~AssetLibraryRepository() override;

    QCoro::Task<PersonalAssetState> fetchState(std::int64_t sourceAssetId);
    // kinds empty: all kinds. cursor: a next cursor this repository handed out, or none for the first page.
    // cancel ends the request (and its retries) early, with OperationCancelled.
    QCoro::Task<PersonalAssetSearchPage> searchPersonalAssets(QSet<AssetLibraryAssetType> kinds, QString keyword,
                                                              AssetLibraryScope scope,
                                                              std::optional<QString> cursor = std::nullopt,
                                                              platform::CancelToken cancel = {});
    QCoro::Task<PersonalAssetState> uploadReferenceImage(QByteArray bytes, QString fileName,
                                                         std::int64_t sourceAssetId);
    QCoro::Task<PersonalAssetListItem> updateAsset(PersonalAssetDraft draft, std::int64_t expectedSourceRevision,
                                                   std::int64_t sourceAssetId);
    QCoro::Task<PersonalAssetListItem> createAsset(PersonalAssetDraft draft);
    QCoro::Task<PersonalAssetState> deleteReferenceImage(std::int64_t sourceAssetId);
    QCoro::Task<PersonalAssetDeleteImpact> fetchDeleteImpact(std::int64_t sourceAssetId);
    QCoro::Task<void> deleteAsset(std::int64_t expectedSourceRevision, std::int64_t sourceAssetId);

    QCoro::Task<std::vector<PersonalAssetImageModelOption>> fetchImageModelOptions(QString slotCode,
                                                                                    std::int64_t sourceAssetId);
    QCoro::Task<PersonalAssetImageTask> createImageGeneration(QString idempotencyKey, std::int64_t sourceAssetId);
    QCoro::Task<PersonalAssetTaskReload> reloadImageTask(std::int64_t sourceAssetId, std::int64_t taskId);

    // Calls onList with the cached items of the ids (in the order given), then, once the full list
    // has arrived, again when it changed them, then with every change to them. An empty id list gets
    // one empty list and nothing more. Follows until the handle is destroyed or the repository ends.
    std::unique_ptr<PersonalAssetWatch> watchPersonalAssets(QList<std::int64_t> ids,
                                                            std::function<void(const QList<PersonalAssetListItem>&)> onList);
    // The watch as a map by id; an entry is replaced only by a strictly newer revision. onMap runs
    // for the first list and then whenever the map changed.
    std::unique_ptr<PersonalAssetWatch> watchPersonalAssetsById(
        QList<std::int64_t> ids, std::function<void(const QMap<std::int64_t, PersonalAssetListItem>&)> onMap);

    std::optional<PersonalAssetListItem> cachedItem(std::int64_t sourceAssetId) const;
    std::optional<PersonalAssetState> cachedState(std::int64_t sourceAssetId) const;
    bool isDeleted(std::int64_t sourceAssetId) const { return m_deleted.contains(sourceAssetId); }

    // Ends both streams once; every later operation raises StateError.
    void dispose();
    bool isDisposed() const { return m_disposed; }

signals:
    void itemsChanged(const QList<PersonalAssetListItem>& items);
    void assetDeleted(std::int64_t sourceAssetId);
    void closed();

private:
    void requireOpen() const;
    void upsert(const PersonalAssetListItem& item);
    void storeState(const PersonalAssetState& state);
    void merge(const std::vector<PersonalAssetListItem>& items);
    QCoro::Task<void> refreshWatch(QPointer<PersonalAssetWatch> watch, QList<std::int64_t> ids,
                                   QList<PersonalAssetListItem> first,
                                   std::function<void(const QList<PersonalAssetListItem>&)> onList);
    QList<PersonalAssetListItem> cachedOf(const QList<std::int64_t>& ids) const;

    std::shared_ptr<ApiClient> m_api;
    bool m_disposed = false;
    QHash<std::int64_t, PersonalAssetListItem> m_items;
    QHash<std::int64_t, PersonalAssetState> m_states;
    QSet<std::int64_t> m_deleted;
};

}  // namespace corvane
