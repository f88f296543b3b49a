// Settings fixed at build time.
#pragma once

namespace game {

// The app's identifier in the iOS app store, for the rating prompt (a property of the store
// listing, set with -DWOMBALOO_IOS_STORE_ID=... at configure time).
#ifndef WOMBALOO_IOS_STORE_ID
#define WOMBALOO_IOS_STORE_ID ""
#endif
inline constexpr const char* kIosStoreId = WOMBALOO_IOS_STORE_ID;

}  // namespace game
