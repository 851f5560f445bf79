/*
 * Lists the machine's network adapters in the Windows IP Helper layout, packed into one buffer
 * that the caller supplies. GetAdaptersInfo takes its records from a replacement source when one
 * is installed and otherwise from getifaddrs. It works out the size they need, then either reports
 * that size or fills the buffer with records linked by pointers into the same buffer. The state
 * kept between calls is the replacement source, held behind a mutex.
 */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/net/iphlpapi.h"

namespace {

std::mutex g_sourceMutex;
platform::AdapterSource g_source;

// getifaddrs lists an interface once per address, so entries are merged by name: a packet entry
// brings the index and hardware address, an AF_INET entry one IPv4 address. An interface with two
// IPv4 addresses gives three such entries and one record. If the call fails the result is empty,
// which GetAdaptersInfo turns into ERROR_NO_DATA.
std::vector<platform::AdapterRecord> ReadInterfaces() {
  std::vector<platform::AdapterRecord> result;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return result;
  std::map<std::string, platform::AdapterRecord> byName;
  for (ifaddrs* p = list; p != nullptr; p = p->ifa_next) {
    if (p->ifa_addr == nullptr || p->ifa_name == nullptr) continue;
    if ((p->ifa_flags & IFF_LOOPBACK) != 0) continue;
    platform::AdapterRecord& rec = byName[p->ifa_name];
    rec.name = p->ifa_name;
    if (p->ifa_addr->sa_family == AF_PACKET) {
      const auto* ll = reinterpret_cast<const sockaddr_ll*>(p->ifa_addr);
      rec.index = static_cast<DWORD>(ll->sll_ifindex);
      rec.hardwareAddress.assign(ll->sll_addr, ll->sll_addr + std::min<int>(ll->sll_halen, 8));
    } else if (p->ifa_addr->sa_family == AF_INET) {
      char text[INET_ADDRSTRLEN] = {};
      // Stays as it is when no netmask is given, so both vectors grow together and entry k of one
      // belongs to entry k of the other.
      char mask[INET_ADDRSTRLEN] = "0.0.0.0";
      ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr, text,
                  sizeof text);
      if (p->ifa_netmask != nullptr)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(p->ifa_netmask)->sin_addr,
                    mask, sizeof mask);
      rec.ipv4.emplace_back(text);
      rec.ipv4Masks.emplace_back(mask);
    }
  }
  ::freeifaddrs(list);
  for (auto& [name, rec] : byName) {
    if (rec.hardwareAddress.empty()) continue;  // not an adapter with an address
    if (rec.index == 0) rec.index = ::if_nametoindex(name.c_str());
    result.push_back(std::move(rec));
  }
  std::sort(result.begin(), result.end(),
            [](const auto& a, const auto& b) { return a.index < b.index; });
  return result;
}

// Next is cleared as well, so a node has to be filled before it is linked onward.
void SetAddr(IP_ADDR_STRING& s, const std::string& ip, const std::string& mask) {
  // Zeroed first, so a copy cut at the field's size still ends in a null.
  std::memset(&s, 0, sizeof s);
  ip.copy(s.IpAddress.String, sizeof s.IpAddress.String - 1);
  mask.copy(s.IpMask.String, sizeof s.IpMask.String - 1);
}

}  // namespace

namespace platform {

void SetAdapterSourceForTests(AdapterSource source) {
  std::lock_guard<std::mutex> lock(g_sourceMutex);
  g_source = std::move(source);
}

}  // namespace platform

ULONG GetAdaptersInfo(PIP_ADAPTER_INFO AdapterInfo, PULONG SizePointer) {
  if (SizePointer == nullptr) return ERROR_INVALID_PARAMETER;
  platform::AdapterSource source;
  {
    // Only the copy is made under the lock; the source runs outside it and may itself install
    // another one.
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    source = g_source;
  }
  const std::vector<platform::AdapterRecord> adapters = source ? source() : ReadInterfaces();
  if (adapters.empty()) return ERROR_NO_DATA;

  // Adapter records first, then the second and later addresses of each.
  std::size_t extra = 0;
  for (const auto& a : adapters) extra += a.ipv4.size() > 1 ? a.ipv4.size() - 1 : 0;
  // Two adapters with 3 and 1 addresses need two records and two extra nodes, since a record holds
  // its first address itself.
  const std::size_t needed =
      adapters.size() * sizeof(IP_ADAPTER_INFO) + extra * sizeof(IP_ADDR_STRING);
  if (AdapterInfo == nullptr || *SizePointer < needed) {
    *SizePointer = static_cast<ULONG>(needed);
    return ERROR_BUFFER_OVERFLOW;
  }
  // The zeroes also end the names: strncpy writes at most the length constant, and each array is 4
  // bytes longer.
  std::memset(AdapterInfo, 0, needed);
  auto* extras = reinterpret_cast<IP_ADDR_STRING*>(AdapterInfo + adapters.size());
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    const auto& a = adapters[i];
    IP_ADAPTER_INFO& info = AdapterInfo[i];
    info.Next = i + 1 < adapters.size() ? &AdapterInfo[i + 1] : nullptr;
    info.ComboIndex = a.index;
    info.Index = a.index;
    std::strncpy(info.AdapterName, a.name.c_str(), MAX_ADAPTER_NAME_LENGTH);
    std::strncpy(info.Description, a.name.c_str(), MAX_ADAPTER_DESCRIPTION_LENGTH);
    info.AddressLength = static_cast<UINT>(std::min<std::size_t>(a.hardwareAddress.size(), 8));
    std::memcpy(info.Address, a.hardwareAddress.data(), info.AddressLength);
    info.Type = MIB_IF_TYPE_ETHERNET;
    auto mask = [&](std::size_t k) {
      return k < a.ipv4Masks.size() ? a.ipv4Masks[k] : std::string("0.0.0.0");
    };
    SetAddr(info.IpAddressList, a.ipv4.empty() ? "0.0.0.0" : a.ipv4[0], mask(0));
    IP_ADDR_STRING* last = &info.IpAddressList;
    for (std::size_t k = 1; k < a.ipv4.size(); ++k) {
      SetAddr(*extras, a.ipv4[k], mask(k));
      // SetAddr has just cleared this node's Next, so the chain ends in a null: addresses A, B, C
      // run from IpAddressList through two extras.
      last->Next = extras;
      last = extras++;
    }
    SetAddr(info.GatewayList, "0.0.0.0", "0.0.0.0");
    SetAddr(info.DhcpServer, "0.0.0.0", "0.0.0.0");
    SetAddr(info.PrimaryWinsServer, "0.0.0.0", "0.0.0.0");
    SetAddr(info.SecondaryWinsServer, "0.0.0.0", "0.0.0.0");
  }
  return ERROR_SUCCESS;
}
