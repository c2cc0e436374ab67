/*
 * Checks a scope that builds shared values from provider definitions on demand, keeps one per
 * provider or family key, and disposes them on invalidation or at scope end. Most fixture
 * factories go through a shared Journal that notes each build and, by a dispose hook, each
 * disposal, so tests can compare exact orders. In the fixture outer watches watcher and watcher
 * watches base, while reader only reads base; invalidation travels along watches, not along reads.
 * Later tests cover listeners, cycles, throwing factories and refs that outlive their value.
 */
#include "platform/logger.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace corvane::platform;
using namespace Qt::StringLiterals;

namespace {

// The dependency is the very object the factory got from its ref, so a test can tell which
// instance a value was built with.
struct Service {
    QString label;
    std::shared_ptr<Service> dependency;
};

using Counter = Notifier<int>;

// Records which values were built and disposed, in order.
struct Journal {
    QStringList built;
    QStringList disposed;

    // A dependent's ref.watch() or ref.read() is evaluated as an argument, before this body runs,
    // so built lists dependencies ahead of their dependents. The hook captures this, so the
    // journal must outlive the scopes that use it.
    std::shared_ptr<Service> make(ProviderRef& ref, const QString& label, std::shared_ptr<Service> dependency = {}) {
        built << label;
        ref.onDispose([this, label] { disposed << label; });
        return std::make_shared<Service>(Service{label, std::move(dependency)});
    }
};

class ProviderScopeTest : public ::testing::Test {
protected:
    Journal journal;

    Provider<Service> base{u"base"_s, [this](ProviderRef& ref) { return journal.make(ref, u"base"_s); }};
    Provider<Service> watcher{u"watcher"_s, [this](ProviderRef& ref) {
                                  return journal.make(ref, u"watcher"_s, ref.watch(base));
                              }};
    Provider<Service> outer{u"outer"_s, [this](ProviderRef& ref) {
                                return journal.make(ref, u"outer"_s, ref.watch(watcher));
                            }};
    Provider<Service> reader{u"reader"_s, [this](ProviderRef& ref) {
                                 return journal.make(ref, u"reader"_s, ref.read(base));
                             }};
    FamilyProvider<Service, int> perProject{u"perProject"_s, [this](ProviderRef& ref, const int& id) {
                                                return journal.make(ref, u"project-%1"_s.arg(id));
                                            }};
    // Writes to the journal directly because its value is a notifier and not a Service. The
    // initial state 0 is what a listener hears after a rebuild.
    Provider<Counter> counter{u"counter"_s, [this](ProviderRef& ref) {
                                  journal.built << u"counter"_s;
                                  ref.onDispose([this] { journal.disposed << u"counter"_s; });
                                  return std::make_shared<Counter>(0);
                              }};
};

TEST_F(ProviderScopeTest, CreatesOnFirstReadAndKeepsOneValue) {
    ProviderScope scope;
    EXPECT_TRUE(journal.built.isEmpty());
    EXPECT_FALSE(scope.exists(base));

    const auto first = scope.read(base);
    const auto second = scope.read(base);

    EXPECT_EQ(first, second);
    EXPECT_TRUE(scope.exists(base));
    EXPECT_EQ(journal.built, QStringList{u"base"_s});
}

TEST_F(ProviderScopeTest, FamilyHasOneValuePerKey) {
    ProviderScope scope;
    const auto one = scope.read(perProject, 1);
    const auto oneAgain = scope.read(perProject, 1);
    const auto two = scope.read(perProject, 2);

    EXPECT_EQ(one, oneAgain);
    EXPECT_NE(one, two);
    EXPECT_EQ(two->label, u"project-2"_s);
    EXPECT_EQ(journal.built, (QStringList{u"project-1"_s, u"project-2"_s}));
    EXPECT_FALSE(scope.exists(perProject, 3));

    scope.invalidate(perProject, 1);
    EXPECT_EQ(journal.disposed, QStringList{u"project-1"_s});
    EXPECT_TRUE(scope.exists(perProject, 2));
    EXPECT_NE(scope.read(perProject, 1), one);

    // Without a key the whole family goes: here the rebuilt 1 and the untouched 2.
    scope.invalidate(perProject);
    EXPECT_FALSE(scope.exists(perProject, 1));
    EXPECT_FALSE(scope.exists(perProject, 2));
}

TEST_F(ProviderScopeTest, OverridesReplaceTheFactoryInTheirScopeOnly) {
    const auto fixed = std::make_shared<Service>(Service{u"fixed"_s, nullptr});
    ProviderScope scope({
        base.overrideWithValue(fixed),
        perProject.overrideWith([](ProviderRef&, const int& id) {
            return std::make_shared<Service>(Service{u"fake-%1"_s.arg(id), nullptr});
        }),
    });

    EXPECT_EQ(scope.read(base), fixed);
    EXPECT_EQ(scope.read(perProject, 7)->label, u"fake-7"_s);
    // A provider that watches an overridden one sees the override.
    EXPECT_EQ(scope.read(watcher)->dependency, fixed);
    // Only watcher went through the journal: the overridden factories did not run, so base and
    // project-7 left no entry.
    EXPECT_EQ(journal.built, QStringList{u"watcher"_s});

    ProviderScope plain;
    EXPECT_EQ(plain.read(base)->label, u"base"_s);
}

TEST_F(ProviderScopeTest, OverridingOneProviderTwiceIsRefused) {
    try {
        // The refusal comes from the constructor, before any read, so the null values are never
        // handed out.
        ProviderScope scope({base.overrideWithValue(nullptr), base.overrideWithValue(nullptr)});
        FAIL() << "no error";
    } catch (const ProviderError& error) {
        EXPECT_EQ(error.message(), u"Provider \"base\" is overridden twice."_s);
    }
}

TEST_F(ProviderScopeTest, InvalidateDisposesAndTheNextReadCreatesAgain) {
    ProviderScope scope;
    // Holding on to first matters: if it were freed, the rebuilt value could reuse its address and
    // the pointers would compare equal.
    const auto first = scope.read(base);

    scope.invalidate(base);

    EXPECT_EQ(journal.disposed, QStringList{u"base"_s});
    EXPECT_FALSE(scope.exists(base));
    const auto second = scope.read(base);
    EXPECT_NE(first, second);
    EXPECT_EQ(journal.built, (QStringList{u"base"_s, u"base"_s}));
}

TEST_F(ProviderScopeTest, ScopeEndDisposesInReverseOrderOfCreation) {
    Provider<Service> twoHooks{u"twoHooks"_s, [this](ProviderRef& ref) {
                                   ref.onDispose([this] { journal.disposed << u"twoHooks-first"_s; });
                                   ref.onDispose([this] { journal.disposed << u"twoHooks-second"_s; });
                                   return std::make_shared<Service>();
                               }};
    {
        ProviderScope scope;
        scope.read(perProject, 5);
        scope.read(outer);  // builds base, then watcher, then outer
        scope.read(twoHooks);
    }
    // Hooks of one value run last to first, and so do the values. outer was requested before base,
    // but base was finished first and goes after it, so a dependency is not disposed before the
    // value that watches it.
    EXPECT_EQ(journal.disposed, (QStringList{u"twoHooks-second"_s, u"twoHooks-first"_s, u"outer"_s,
                                             u"watcher"_s, u"base"_s, u"project-5"_s}));
}

TEST_F(ProviderScopeTest, InvalidatingAWatchedProviderDisposesItsWatchersFirst) {
    ProviderScope scope;
    const auto oldOuter = scope.read(outer);
    scope.read(reader);

    // base is watched by watcher, which outer watches, so one call takes down all three, the most
    // distant watcher first.
    scope.invalidate(base);

    // reader only read base, so it stays.
    EXPECT_EQ(journal.disposed, (QStringList{u"outer"_s, u"watcher"_s, u"base"_s}));
    EXPECT_TRUE(scope.exists(reader));
    EXPECT_FALSE(scope.exists(watcher));

    const auto newOuter = scope.read(outer);
    EXPECT_NE(newOuter, oldOuter);
    // Reading outer rebuilt the whole chain; an old base kept anywhere in it would fail this
    // comparison.
    EXPECT_EQ(newOuter->dependency->dependency, scope.read(base));

    // The rebuilt watcher is tied to the new base, and only once.
    journal.disposed.clear();
    scope.invalidate(base);
    EXPECT_EQ(journal.disposed, (QStringList{u"outer"_s, u"watcher"_s, u"base"_s}));
}

TEST_F(ProviderScopeTest, ListenersHearChangesAndTheNotifierThatReplacesAnInvalidatedOne) {
    ProviderScope scope;
    std::vector<int> heard;
    // listen() builds the notifier if needed but does not report its initial state, so the first
    // value heard is 1.
    auto subscription = scope.listen(counter, [&](Counter& c) { heard.push_back(c.state()); });
    ASSERT_TRUE(scope.exists(counter));
    const auto first = scope.read(counter);

    first->setState(1);
    first->setState(1);  // no change, nothing to hear
    first->setState(2);
    EXPECT_EQ(heard, (std::vector<int>{1, 2}));

    scope.invalidate(counter);
    // Rebuilt at once for the listener, which hears the fresh notifier.
    EXPECT_EQ(journal.built, (QStringList{u"counter"_s, u"counter"_s}));
    // The 0 is the new notifier's initial state: a replacement is reported even without a
    // setState().
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 0}));
    const auto second = scope.read(counter);
    EXPECT_NE(second, first);
    // The test still owns the replaced notifier, but its 9 must not be heard, because the
    // subscription has moved to second.
    first->setState(9);
    second->setState(3);
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 0, 3}));

    subscription.reset();
    second->setState(4);
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 0, 3}));
}

TEST_F(ProviderScopeTest, ListeningFromAFactoryLastsAsLongAsTheListeningValue) {
    std::vector<int> heard;
    Provider<Service> watcherOfCounter{u"watcherOfCounter"_s, [&](ProviderRef& ref) {
                                           // Nothing is stored here: the ref ends this
                                           // subscription when the value being built is
                                           // invalidated, so the later change to 2 goes unheard
                                           // although the notifier lives on.
                                           ref.listen(counter, [&](Counter& c) { heard.push_back(c.state()); });
                                           return std::make_shared<Service>();
                                       }};
    ProviderScope scope;
    scope.read(watcherOfCounter);
    const auto notifier = scope.read(counter);

    notifier->setState(1);
    scope.invalidate(watcherOfCounter);
    notifier->setState(2);

    EXPECT_EQ(heard, std::vector<int>{1});
}

TEST_F(ProviderScopeTest, ASubscriptionMayOutliveItsScope) {
    ProviderSubscription subscription;
    // Shared ownership keeps the notifier alive after the scope, so setState(5) is a real change
    // that finds no listener.
    std::shared_ptr<Counter> notifier;
    int heard = 0;
    {
        ProviderScope scope;
        subscription = scope.listen(counter, [&](Counter&) { ++heard; });
        notifier = scope.read(counter);
    }
    notifier->setState(5);
    subscription.reset();
    EXPECT_EQ(heard, 0);
    EXPECT_FALSE(subscription.isActive());
}

TEST_F(ProviderScopeTest, ACycleIsReportedAndLeavesTheScopeUsable) {
    struct Case {
        const char* name;
        bool selfCycle;
        QString message;
    };
    const std::vector<Case> cases{
        {"two providers", false, u"Provider cycle: a -> b -> a"_s},
        {"one provider reading itself", true, u"Provider cycle: self -> self"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Journal cycleJournal;
        // A pointer, because the factory of a refers to b before b exists; factories run only on a
        // read, when both are set. self is built in two steps for the same reason, as its factory
        // refers to itself.
        std::unique_ptr<Provider<Service>> b;
        Provider<Service> a{u"a"_s, [&](ProviderRef& ref) {
                                ref.onDispose([&] { cycleJournal.disposed << u"a"_s; });
                                return ref.read(*b);
                            }};
        // Reading a registers its hook and then reads b, whose factory watches a while a is still
        // being built, so the path a -> b -> a is reported. Reads and watches both count towards a
        // cycle.
        b = std::make_unique<Provider<Service>>(u"b"_s, [&](ProviderRef& ref) { return ref.watch(a); });
        std::unique_ptr<Provider<Service>> self;
        self = std::make_unique<Provider<Service>>(u"self"_s, [&](ProviderRef& ref) { return ref.read(*self); });

        ProviderScope scope;
        try {
            c.selfCycle ? scope.read(*self) : scope.read(a);
            ADD_FAILURE() << "no error";
        } catch (const ProviderCycleError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
        // The failed build cleaned up after itself and can be tried again.
        EXPECT_EQ(cycleJournal.disposed, c.selfCycle ? QStringList{} : QStringList{u"a"_s});
        EXPECT_FALSE(scope.exists(a));
        // The second read must meet the same cycle error, not a half-built value left by the
        // first.
        EXPECT_THROW(c.selfCycle ? scope.read(*self) : scope.read(a), ProviderCycleError);
        EXPECT_EQ(scope.read(base)->label, u"base"_s);
    }
}

TEST_F(ProviderScopeTest, AFailingFactoryRunsItsHooksAndIsTriedAgain) {
    int attempts = 0;
    Provider<Service> flaky{u"flaky"_s, [&](ProviderRef& ref) {
                                ref.onDispose([&] { journal.disposed << u"flaky"_s; });
                                // The hook is registered before the throw, so it must run although
                                // no value came out. The next read calls the factory again, which
                                // brings attempts to 2.
                                if (++attempts == 1) throw std::runtime_error("service down");
                                return std::make_shared<Service>();
                            }};
    ProviderScope scope;
    EXPECT_THROW(scope.read(flaky), std::runtime_error);
    EXPECT_EQ(journal.disposed, QStringList{u"flaky"_s});

    EXPECT_NE(scope.read(flaky), nullptr);
    EXPECT_EQ(attempts, 2);
}

TEST_F(ProviderScopeTest, AKeptRefKnowsWhenItsValueIsGone) {
    std::optional<ProviderRef> kept;
    Provider<Service> keeper{u"keeper"_s, [&](ProviderRef& ref) {
                                 // The copy outlives the factory call but stays bound to the value
                                 // being built, so the test can watch that value's lifetime from
                                 // outside.
                                 kept = ref;
                                 return std::make_shared<Service>();
                             }};
    ProviderScope scope;
    scope.read(keeper);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->mounted());
    EXPECT_EQ(kept->read(base)->label, u"base"_s);
    EXPECT_THROW(kept->watch(base), ProviderError);  // only while building

    scope.invalidate(keeper);
    EXPECT_FALSE(kept->mounted());
    bool ranAtOnce = false;
    // With the value gone there is no later disposal to wait for, so the hook runs at once and
    // whatever it would release is not left behind.
    kept->onDispose([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);
}

TEST_F(ProviderScopeTest, AHookThatReadsDuringScopeEndIsLoggedNotFatal) {
    std::optional<ProviderRef> kept;
    Provider<Service> lateReader{u"lateReader"_s, [&](ProviderRef& ref) {
                                     kept = ref;
                                     // Runs while the scope is being destroyed, when reads are
                                     // refused. The error is logged under the provider's name,
                                     // since an exception leaving a destructor would normally end
                                     // the program.
                                     ref.onDispose([&] { kept->read(base); });
                                     return std::make_shared<Service>();
                                 }};
    LogCapture log;
    {
        ProviderScope scope;
        scope.read(lateReader);
    }
    EXPECT_TRUE(log.contains(u"Dispose hook of \"lateReader\" failed: Provider scope is disposed; cannot read \"base\"."_s))
        << log.joined().toStdString();
    // The refused read must not have built base in a scope that is going away.
    EXPECT_TRUE(journal.built.isEmpty());
    EXPECT_THROW(kept->read(base), ProviderError);  // the scope is gone
}

}  // namespace
