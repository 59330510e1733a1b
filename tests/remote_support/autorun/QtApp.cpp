#include "../RmtGatewayTestSupport.h"

// The event loop for the tests that use sockets.
static ::testing::Environment* const qtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
