#pragma once

namespace corvane::standin {

class StandinServer;

// Every endpoint of the service the stand-in knows. Each feature adds its own install call here.
void installServiceEndpoints(StandinServer& server);

// A little data so the app has something to show when run against the program.
void seedDemoData(StandinServer& server);

}  // namespace corvane::standin
