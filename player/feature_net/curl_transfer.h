// The network feature of the player: HTTP transfers through libcurl.
#pragma once

#include "player/actions/http_actions.h"

namespace tuvo {

// Largest answer a script may receive (256 MiB; tests lower it).
size_t& MaxHttpAnswer();
// One blocking transfer: only http and https, redirects followed (at most 5), the
// proxy and its credentials when set. An HTTP status of 400 or more is a failure.
THttpResult CurlTransfer(const THttpRequestSpec& spec);
// Makes every character's HTTP actions of this program use CurlTransfer.
void InstallNetFeature();

}  // namespace tuvo
