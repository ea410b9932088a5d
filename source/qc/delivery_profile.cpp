/*
 * Builds the built-in delivery profiles, which differ only in name and monitoring layout.
 */
#include "qc/delivery_profile.h"

#include <utility>

namespace quillon
{
namespace
{
DeliveryProfile immersiveMaster(std::string name, std::string monitoringLayout)
{
    // The limits keep the defaults set in `DeliveryProfile`, so changing a default there changes
    // both profiles and what they accept.
    DeliveryProfile profile;
    profile.name = std::move(name);
    profile.monitoringLayout = std::move(monitoringLayout);
    return profile;
}
} // namespace

std::vector<DeliveryProfile> builtInDeliveryProfiles(int language)
{
    const bool french = language == 1;
    return {
        immersiveMaster(french ? "Master immersif - écoute 7.1.4" : "Immersive master - 7.1.4 monitoring", "7.1.4"),
        immersiveMaster(french ? "Master immersif - écoute 9.1.4" : "Immersive master - 9.1.4 monitoring", "9.1.4"),
    };
}
} // namespace quillon
