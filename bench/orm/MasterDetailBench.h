// The master-detail workload of bench_orm: owners with their items through the mapper and bare statements.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace Platform::Db {
class IDBConnection;
}

// The time work takes, in seconds.
inline double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One figure of a workload: the best time of each path, in seconds.
struct RBenchResult {
    const char* Name;
    double Bare = 1e9, Mapper = 1e9;
};

// Inserts the owners with their items, loads them with their lists (one by one and at once), runs a filtered
// and ordered criteria and writes one column of 5,000 items; each figure is the best of the rounds.
std::vector<RBenchResult> RunMasterDetailBench(std::shared_ptr<Platform::Db::IDBConnection> connection,
                                               int owners, int items, int rounds);
