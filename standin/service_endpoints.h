#pragma once

namespace corvane::standin {

class StandinServer;

// Every endpoint of the service the stand-in knows. Each feature adds its own install call here.
void installServiceEndpoints(StandinServer& server);

// Signing in with this number finds a project of two script copies.
inline constexpr const char* kDemoMobile = "13800138000";

// A little data so the app has something to show when run against the program.
void seedDemoData(StandinServer& server);

}  // namespace corvane::standin
