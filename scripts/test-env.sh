# Where the tests find the loopback database servers that scripts/start-firebird.sh and
# scripts/start-postgres.sh start. Sourced by scripts/test.sh; the tests use the same values as defaults.
export ZUV_TEST_FB_HOST=${ZUV_TEST_FB_HOST:-127.0.0.1}
export ZUV_TEST_FB_PORT=${ZUV_TEST_FB_PORT:-3055}
export ZUV_TEST_FB_USER=${ZUV_TEST_FB_USER:-SYSDBA}
export ZUV_TEST_FB_PASSWORD=${ZUV_TEST_FB_PASSWORD:-zuvtest}
export ZUV_TEST_FB_DATA=${ZUV_TEST_FB_DATA:-/tmp/zuv-test-firebird}
export ZUV_TEST_PG_HOST=${ZUV_TEST_PG_HOST:-127.0.0.1}
export ZUV_TEST_PG_PORT=${ZUV_TEST_PG_PORT:-55432}
export ZUV_TEST_PG_USER=${ZUV_TEST_PG_USER:-zuv}
export ZUV_TEST_PG_PASSWORD=${ZUV_TEST_PG_PASSWORD:-zuvtest}
export ZUV_TEST_PG_DATABASE=${ZUV_TEST_PG_DATABASE:-zuv_test}
