// Asks a cluster for Tables of any resource that is named by its plural alone.
#pragma once

#include "kube/client.h"
#include "kube/discovery/mapper.h"
#include "kube/watch.h"

namespace veltrane::kube {

// What each row's "object" holds.
enum class IncludeObject { kServerDefault, kMetadata, kObject };

// Which table is meant. The namespace is dropped for a resource that has none.
struct TableQuery {
  std::string_view plural;
  std::string_view ns;
  IncludeObject include = IncludeObject::kServerDefault;
};

// The Tables are the server's own bytes without "kind" and "apiVersion"; where it answers with
// plain objects, they are generic tables of those. Cheap to copy; threads may share one.
class TableClient {
 public:
  TableClient(Client client, std::shared_ptr<Mapper> mapper)
      : client_(std::move(client)), mapper_(std::move(mapper)) {}

  // The same connection, for plain objects.
  const Client& client() const { return client_; }

  Result<RawJson> Get(const Context& context, const TableQuery& query, std::string_view name) const;
  Result<RawJson> List(const Context& context, const TableQuery& query,
                       const ListOptions& options = {}) const;

  // The events carry Tables.
  Result<kube::Watch> Watch(const Context& context, const TableQuery& query,
                            const ListOptions& options = {}) const;
  Result<kube::Watch> WatchByName(const Context& context, const TableQuery& query,
                                  std::string_view name) const;

 private:
  // The request for the one object `name`, or without a name for the list.
  Result<Request> Prepare(const Context& context, const TableQuery& query,
                          std::optional<std::string_view> name, const ListOptions& options) const;

  Client client_;
  std::shared_ptr<Mapper> mapper_;
};

}  // namespace veltrane::kube
