#pragma once

#include <QString>

#include <functional>

namespace corvane {

// A random UUID version 4 in lower-case 8-4-4-4-12 form, from the system's cryptographic
// random source. Every clientMutationId, idempotency key and local id of the workbench is one.
QString generateUuidV4();

// How the workbench's services receive the generator, so tests can hand them a fixed one.
using UuidGenerator = std::function<QString()>;

}  // namespace corvane
