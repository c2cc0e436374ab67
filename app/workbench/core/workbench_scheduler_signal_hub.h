#pragma once

#include <QString>

#include <deque>
#include <memory>

namespace corvane {

// How a scheduler gives its turn back to the hub.
enum class GovernorGrantResult { acquired, skipped, unavailable };
QString toString(GovernorGrantResult result);  // "GovernorGrantResult.acquired"

// Passes the right to start work from owner to owner in turn, so one owner's burst cannot
// take every execution slot from the others. One hub per governor.
class WorkbenchSchedulerSignalHub final {
public:
    // A scheduler as the hub sees it.
    class Member {
    public:
        virtual ~Member() = default;
        bool waitingInHub() const { return m_waitingInHub; }
        bool holdsTurn() const { return m_holdsTurn; }

    protected:
        // The member holds the turn now and must pump soon (and give the turn back).
        virtual void turnGranted() = 0;

    private:
        friend class WorkbenchSchedulerSignalHub;
        bool m_waitingInHub = false;
        bool m_holdsTurn = false;
    };

    // Adds a member that is not waiting yet.
    void enqueue(const std::shared_ptr<Member>& member, bool atFront);
    void leave(Member& member);
    // A turn is out, or members are waiting for one.
    bool hasContenders();
    // Clears the member's turn; unless unavailable (no capacity), grants the next one.
    void giveTurnBack(Member& member, GovernorGrantResult result);
    // Grants the turn to the first waiting member while no turn is out.
    void grantNext();

    bool granted() const { return m_granted; }
    std::size_t waitingCount() const { return m_fifo.size(); }

private:
    void prune();

    std::deque<std::weak_ptr<Member>> m_fifo;
    bool m_granted = false;
};

}  // namespace corvane
