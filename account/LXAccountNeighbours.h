#pragma once

// Registers the account screens by class name ("LXSignInViewController",
// "LXSignUpViewController", "LXResetPasswordViewController"), which the
// sign-in prompt and the routes make. Called by the program entry.
void LXAccountRegisterNeighbours();
