"""Checks an OAuth 1.0 Authorization header with oauthlib's signature-only
endpoint, as a second reading of RFC 5849 beside the program's own.

Usage: verify_oauth1_signature.py METHOD URI HEADER CONSUMER_KEY CONSUMER_SECRET TOKEN TOKEN_SECRET
Prints "valid" or "invalid" and exits 0 or 1."""
import sys

from oauthlib.oauth1 import RequestValidator, SignatureOnlyEndpoint
from oauthlib.oauth1.rfc5849 import SIGNATURE_PLAINTEXT

method, uri, header, key, secret, token, token_secret = sys.argv[1:8]


class Validator(RequestValidator):
    # The program's nonce is an upper-case UUID (36 characters with
    # hyphens); its key has 32 characters and test tokens are short.
    safe_characters = set("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-")
    client_key_length = (4, 64)
    access_token_length = (2, 64)
    nonce_length = (20, 40)
    allowed_signature_methods = (SIGNATURE_PLAINTEXT,)
    enforce_ssl = True

    def check_realms(self, realms):
        return True

    def validate_client_key(self, client_key, request):
        return client_key == key

    def get_client_secret(self, client_key, request):
        return secret

    def validate_access_token(self, client_key, resource_owner_key, request):
        return resource_owner_key == token

    def get_access_token_secret(self, client_key, resource_owner_key, request):
        return token_secret

    def validate_timestamp_and_nonce(self, client_key, timestamp, nonce, request, request_token=None, access_token=None):
        return True

    @property
    def dummy_client(self):
        return "dummy-client"

    @property
    def dummy_access_token(self):
        return "dummy-token"


valid, _ = SignatureOnlyEndpoint(Validator()).validate_request(uri, http_method=method, headers={"Authorization": header})
print("valid" if valid else "invalid")
sys.exit(0 if valid else 1)
